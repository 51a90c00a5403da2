/** @type {import('tailwindcss').Config} */
export default {
  content: ['./index.html', './{app,routes,canvases,collaboration,ui,reports,import}/**/*.{ts,tsx}'],
  darkMode: 'class',
  theme: { extend: {} },
  plugins: [],
};
