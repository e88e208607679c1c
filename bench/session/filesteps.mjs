// Runs the file-steps benchmark in Node through Vite's module runner (TypeScript, extensionless imports):
//   node bench/session/filesteps.mjs [nodes]     (BENCH_ROUNDS=n, 3 unless told)
import { fileURLToPath } from "node:url";
import { runnerImport } from "vite";
import { mixedBoardNodes } from "./board.mjs";

const entry = fileURLToPath(new URL("./fileStepsBench.ts", import.meta.url));
const { module } = await runnerImport(entry, { configFile: false, logLevel: "error" });
await module.main(mixedBoardNodes(Number(process.argv[2]) || 100_000));
