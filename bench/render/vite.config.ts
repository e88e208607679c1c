import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

export default defineConfig({
  root: import.meta.dirname,
  plugins: [react()],
  server: { port: 5181, strictPort: false, fs: { allow: ["../.."] } },
  logLevel: "warn",
});
