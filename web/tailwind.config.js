// Theme colours come from CSS variables (web/ui/theme.css) holding sRGB
// triplets, so `bg-surface/60` and the `dark` class both work on Chromium 102.
const token = (name) => `rgb(var(--c-${name}) / <alpha-value>)`;

/** @type {import('tailwindcss').Config} */
export default {
  content: ['./index.html', './{app,routes,canvases,collaboration,ui,reports,import}/**/*.{ts,tsx}'],
  darkMode: 'class',
  theme: {
    extend: {
      colors: {
        app: token('app'),
        surface: token('surface'),
        'surface-2': token('surface-2'),
        'surface-3': token('surface-3'),
        line: token('line'),
        'line-strong': token('line-strong'),
        fg: token('fg'),
        'fg-muted': token('fg-muted'),
        'fg-subtle': token('fg-subtle'),
        accent: token('accent'),
        'accent-hover': token('accent-hover'),
        'accent-fg': token('accent-fg'),
        'accent-soft': token('accent-soft'),
        'accent-text': token('accent-text'),
        danger: token('danger'),
        'danger-hover': token('danger-hover'),
        'danger-soft': token('danger-soft'),
        'danger-text': token('danger-text'),
        success: token('success'),
        'success-soft': token('success-soft'),
        'success-text': token('success-text'),
        warning: token('warning'),
        'warning-soft': token('warning-soft'),
        'warning-text': token('warning-text'),
        focus: token('focus'),
      },
      fontFamily: {
        sans: ['Inter', 'system-ui', '-apple-system', 'Segoe UI', 'Roboto', 'Helvetica Neue', 'Arial', 'sans-serif'],
        mono: ['ui-monospace', 'SFMono-Regular', 'Menlo', 'Consolas', 'Liberation Mono', 'monospace'],
      },
      boxShadow: {
        card: '0 1px 2px rgb(16 24 40 / 0.05)',
        pop: '0 12px 32px -8px rgb(16 24 40 / 0.28), 0 4px 8px -4px rgb(16 24 40 / 0.12)',
      },
    },
  },
  plugins: [],
};
