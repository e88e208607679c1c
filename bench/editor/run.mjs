// Runs the editor benchmark in Node through Vite's module runner (TypeScript, extensionless
// imports), so it needs nothing beyond what the project already installs:
//   node bench/editor/run.mjs
import { fileURLToPath } from "node:url";
import { runnerImport } from "vite";

const entry = fileURLToPath(new URL("./editorBench.ts", import.meta.url));
const { module } = await runnerImport(entry, { configFile: false, logLevel: "error" });
module.main();
