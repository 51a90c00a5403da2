// Team access: the rules and texts, the calls, and the two Settings stores.
export * from './invitationsStore';
export * from './teamApi';
export * from './teamRules';
export * from './teamStore';
