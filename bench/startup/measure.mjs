// Times process start → first paint for each program given, `runs` times each (interleaved, after one
// unmeasured warm-up), and prints the medians and `ratio <first ÷ second>` as the last line.
import { spawn } from "node:child_process";

const [runsText, ...programs] = process.argv.slice(2);
const runs = Number(runsText);
const marker = "nookpane:first-paint";

function once(command) {
  return new Promise((resolve, reject) => {
    const started = process.hrtime.bigint();
    const child = spawn(command, [], {
      env: { ...process.env, NOOKPANE_BENCH_PAINT: "1" },
      stdio: ["ignore", "pipe", "pipe"],
    });
    let seen = "";
    let errors = "";
    child.stderr.on("data", (chunk) => (errors = (errors + chunk).slice(-2000)));
    let elapsed;
    const timer = setTimeout(() => child.kill("SIGKILL"), 60000);
    child.stdout.on("data", (chunk) => {
      seen += chunk;
      if (elapsed === undefined && seen.includes(marker)) {
        elapsed = Number(process.hrtime.bigint() - started) / 1e6;
        child.kill("SIGTERM");
      }
    });
    child.once("error", reject);
    child.once("exit", () => {
      clearTimeout(timer);
      elapsed === undefined ? reject(new Error(`${command}: no first paint; stderr:\n${errors}`)) : resolve(elapsed);
    });
  });
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const times = programs.map(() => []);
for (const program of programs) await once(program);
for (let i = 0; i < runs; i++) {
  for (const [j, program] of programs.entries()) times[j].push(await once(program));
}
const medians = times.map(median);
for (const [j, program] of programs.entries()) {
  console.log(`${program}: median ${medians[j].toFixed(1)} ms over ${runs} runs (${times[j].map((t) => t.toFixed(0)).join(" ")})`);
}
console.log(`ratio ${(medians[0] / medians[1]).toFixed(3)}`);
