// Times process start → first paint for each program given, `runs` times each (interleaved, after one
// unmeasured warm-up), and prints the medians, each program's start-up steps (median milliseconds after process
// start at which each step was done) and `ratio <first ÷ second>` as the last line.
import { spawn } from "node:child_process";

const [runsText, ...programs] = process.argv.slice(2);
const runs = Number(runsText);
const paintMarker = "nookpane:first-paint";
const stepMarker = "nookpane:startup-mark";

// The steps in the order they happen; a program reports those it has.
//   shell: the host's own start (loading, profile, configuration) is done; gtk: GTK is set up; load: the web
//   view exists and has asked for the page; navigation: the web process has begun loading it; page: the page
//   has arrived; evaluated: the entry script has arrived and run its modules; committed: the first render is in
//   the document; painted: the frame after the first paint has begun.
const STEPS = ["shell", "gtk", "load", "navigation", "page", "evaluated", "committed", "painted"];

function once(command) {
  return new Promise((resolve, reject) => {
    const started = performance.timeOrigin + performance.now();
    const child = spawn(command, [], {
      env: { ...process.env, NOOKPANE_BENCH_PAINT: "1" },
      stdio: ["ignore", "pipe", "pipe"],
    });
    let seen = "";
    let errors = "";
    child.stderr.on("data", (chunk) => (errors = (errors + chunk).slice(-2000)));
    let result;
    const timer = setTimeout(() => child.kill("SIGKILL"), 60000);
    child.stdout.on("data", (chunk) => {
      if (result !== undefined) return;
      const elapsed = performance.timeOrigin + performance.now() - started;
      seen += chunk;
      const at = seen.indexOf(paintMarker);
      if (at < 0 || !seen.includes("\n", at)) return;
      const steps = {};
      for (const line of seen.split("\n")) {
        const [marker, step, ms] = line.split(" ");
        if (marker === stepMarker) steps[step] = Number(ms) - started;
      }
      const timings = JSON.parse(seen.slice(at + paintMarker.length, seen.indexOf("\n", at)).trim() || "{}");
      for (const [step, ms] of Object.entries(timings)) if (typeof ms === "number") steps[step] = ms - started;
      result = { elapsed, steps };
      child.kill("SIGTERM");
    });
    child.once("error", reject);
    child.once("exit", () => {
      clearTimeout(timer);
      result === undefined ? reject(new Error(`${command}: no first paint; stderr:\n${errors}`)) : resolve(result);
    });
  });
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const results = programs.map(() => []);
for (const program of programs) await once(program);
for (let i = 0; i < runs; i++) {
  for (const [j, program] of programs.entries()) results[j].push(await once(program));
}
const medians = results.map((rs) => median(rs.map((r) => r.elapsed)));
for (const [j, program] of programs.entries()) {
  const times = results[j].map((r) => r.elapsed.toFixed(0)).join(" ");
  console.log(`${program}: median ${medians[j].toFixed(1)} ms over ${runs} runs (${times})`);
}
for (const [j, program] of programs.entries()) {
  const steps = STEPS.filter((step) => results[j].every((r) => step in r.steps)).map(
    (step) => `${step} ${median(results[j].map((r) => r.steps[step])).toFixed(0)}`,
  );
  console.log(`steps ${program}: ${steps.join(", ")}`);
}
console.log(`ratio ${(medians[0] / medians[1]).toFixed(3)}`);
