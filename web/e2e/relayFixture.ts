// The real internet relay (build/services/relay/tavrelin-relay) for browser
// tests: plain HTTP on loopback, checking room creation with a real account
// service started beside it; and one JSON call to that account service.

export { accountCall, freePort, startRelay, type RunningRelay } from '../../tests/relay/run_relay.mjs';
