// A stand-in coding agent for tests: speaks line-delimited JSON-RPC on its standard streams. It answers
// initialize, session/new and session/close; a prompt streams its text back in chunks, asks for a permission and
// finishes the turn with the chosen option. Lines are written in pieces, as a real pipe may deliver them.
import readline from "node:readline";

let nextId = 1000;
const waiting = new Map();

let writing = Promise.resolve();
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// Each message in two writes a moment apart; messages stay in order.
function send(message) {
  const text = `${JSON.stringify(message)}\n`;
  const cut = Math.floor(text.length / 2);
  writing = writing.then(async () => {
    process.stdout.write(text.slice(0, cut));
    await pause(5);
    process.stdout.write(text.slice(cut));
  });
}

function request(method, params) {
  const id = nextId++;
  send({ jsonrpc: "2.0", id, method, params });
  return new Promise((resolve) => waiting.set(id, resolve));
}

const update = (u) => send({ jsonrpc: "2.0", method: "session/update", params: { sessionId: "fake-1", update: u } });
async function prompt(msg) {
  const text = msg.params.prompt.map((p) => p.text).join("");
  for (const piece of ["echo: ", text]) {
    update({ sessionUpdate: "agent_message_chunk", content: { type: "text", text: piece } });
    await pause(20);
  }
  // Standard error reaches the panel by its own pipe: a line written between the two pieces could arrive between
  // them and split the message, so it is written once both are well on their way.
  await pause(200);
  process.stderr.write(`prompt received: ${text}\n`);
  update({ sessionUpdate: "tool_call", toolCallId: "call-1", title: "write notes.txt", status: "pending", rawInput: { path: "notes.txt" } });
  const answer = await request("session/request_permission", {
    sessionId: "fake-1",
    toolCall: { toolCallId: "call-1", title: "write notes.txt" },
    options: [{ optionId: "allow-once", name: "Allow once", kind: "allow_once" }, { optionId: "reject", name: "Reject", kind: "reject_once" }],
  });
  const outcome = answer?.outcome?.optionId ?? answer?.outcome?.outcome;
  update({ sessionUpdate: "tool_call_update", toolCallId: "call-1", status: "completed", rawOutput: `permission: ${outcome}` });
  update({ sessionUpdate: "usage_update", used: 120, size: 1000 });
  send({ jsonrpc: "2.0", id: msg.id, result: { stopReason: "end_turn" } });
}

readline.createInterface({ input: process.stdin }).on("line", (line) => {
  let msg;
  try {
    msg = JSON.parse(line);
  } catch {
    return;
  }
  if (msg.id !== undefined && msg.method === undefined) {
    waiting.get(Number(msg.id))?.(msg.result);
    waiting.delete(Number(msg.id));
    return;
  }
  const reply = (result) => send({ jsonrpc: "2.0", id: msg.id, result });
  switch (msg.method) {
    case "initialize":
      reply({ protocolVersion: 1, agentCapabilities: { promptCapabilities: { image: false } } });
      break;
    case "session/new":
      reply({ sessionId: "fake-1", configOptions: [] });
      break;
    case "session/prompt":
      void prompt(msg);
      break;
    case "session/close":
      reply(null);
      break;
    default:
      if (msg.id !== undefined) reply(null);
  }
});
