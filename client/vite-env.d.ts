/// <reference types="vite/client" />
declare const __APP_VERSION__: string;
interface ImportMetaEnv {
  readonly VITE_SERVICE_BASE_URL?: string;
}

/** The class groups `cn` merges by, made from the sources at build time. */
declare module 'virtual:class-groups' {
  const config: import('tailwind-merge').Config<string, string>;
  export default config;
}
