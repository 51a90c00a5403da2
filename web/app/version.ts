declare const __TAVRELIN_VERSION__: string | undefined;

/** The application version, injected at build time from the project version. */
export const APP_VERSION: string = typeof __TAVRELIN_VERSION__ === 'string' ? __TAVRELIN_VERSION__ : '0.0.0';
