// The account client: configuration, session, organisations and the app-wide mode.
export * from './accountMode';
export { accountRequest, answerErrorText, REQUEST_TIMEOUT_MS } from './accountApi';
export * from './config';
export { onLeaveCloud, leaveCloud } from './leaveCloud';
export * from './session';
export * from './sessionRecord';
export * from './validation';
