import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

// The page is served from inside the executable, never from a dev server in the shipped program:
// the build output in dist/ is embedded into the host at build time.
export default defineConfig({
  root: "web",
  base: "/",
  plugins: [react()],
  build: {
    outDir: "../dist",
    emptyOutDir: true,
    target: "es2022",
    chunkSizeWarningLimit: 4096,
  },
  worker: { format: "es" },
  server: { port: 1420, strictPort: true },
});
