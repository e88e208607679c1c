// Ask AI in the real program against a chat server of our own on loopback: the address, key and model are typed
// into the settings dialog, a note is selected and asked with the pointer, and the streamed answer lands in an
// answer note beside it.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import { freshHome, launch, showBoardThroughSeam, typeText } from "./harness.mjs";
import { CTRL, status, useEnglish, user, waitFor, waitForStatus } from "./session_helpers.mjs";

const KEY = "sk-loopback-secret";

function chatServer() {
  const requests = [];
  const server = http.createServer((req, res) => {
    let body = "";
    req.on("data", (d) => (body += d));
    req.on("end", () => {
      requests.push({ url: req.url, headers: req.headers, body });
      res.writeHead(200, { "Content-Type": "text/event-stream" });
      const pieces = ["<<<SUMMARY>>>\nTwo and two make four.\n", "<<<BODY>>>\n**Four.**", "\n\nCounted twice."];
      for (const p of pieces) res.write(`data: ${JSON.stringify({ model: "fake-model", choices: [{ delta: { content: p } }] })}\n\n`);
      res.end("data: [DONE]\n\n");
    });
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve({ server, requests, port: server.address().port })));
}

async function fieldNamed(browser, label) {
  return browser.$(`[data-settings-section="ai"] input[aria-label="${label}"]`);
}

async function replaceField(browser, label, text) {
  await (await fieldNamed(browser, label)).click();
  await browser.action("key").down(CTRL).down("a").up("a").up(CTRL).perform();
  await typeText(browser, text);
}

describe("Ask AI", () => {
  let chat;
  let app;
  before(async () => {
    chat = await chatServer();
  });
  after(async () => {
    await app?.close();
    chat?.server.close();
  });

  test("a note asked with the pointer gets the streamed answer of the configured server", async () => {
    app = await launch({ home: freshHome("ask-ai") });
    const { browser } = app;
    await useEnglish(browser);

    await (await browser.$(".nookpane-topbar-settings")).click();
    await (await browser.$('[data-settings-nav="ai"]')).click();
    await replaceField(browser, "Base URL", `http://127.0.0.1:${chat.port}/v1`);
    await replaceField(browser, "API Key", KEY);
    await replaceField(browser, "Model", "fake-model");
    await (await browser.$(".nookpane-settings-shell .nookpane-btn-primary")).click();
    await waitFor(browser, () => !document.querySelector(".nookpane-settings-shell"), "the settings did not close on Save");

    const question = { id: "sticky_000000000001", type: "sticky", x: 100, y: 100, width: 200, height: 200, rotation: 0, zIndex: 500000, props: { text: "What is 2+2?" } };
    const context = { id: "sticky_000000000002", type: "sticky", x: 100, y: 400, width: 200, height: 200, rotation: 0, zIndex: 500001, props: { text: "We count apples." } };
    const arrow = {
      id: "connector_000000000003", type: "connector", x: 200, y: 300, width: 1, height: 100, rotation: 0, zIndex: 600000,
      props: { startId: context.id, endId: question.id, startX: 200, startY: 400, endX: 200, endY: 300 },
    };
    await showBoardThroughSeam(browser, { version: 1, nodes: [question, context, arrow] }, { title: "Ask", viewport: { x: 0, y: 0, zoom: 1 } });
    const person = user(browser);
    await person.findCanvas();
    await person.click(200, 200);
    const ask = await browser.$(".nookpane-ask-ai-fab");
    await ask.waitForDisplayed({ timeout: 10000 });
    await ask.click();

    const answerDone = () => {
      const a = window.__nookpaneTest.editor.getScene().nodes.find((n) => n.props.aiRole === "answer");
      return !!a && a.props.aiMeta?.revealing === false;
    };
    await waitFor(browser, answerDone, "no finished answer note appeared");
    const answer = await browser.execute(() => window.__nookpaneTest.editor.getScene().nodes.find((n) => n.props.aiRole === "answer"));
    assert.equal(answer.props.text, "**Four.**\n\nCounted twice.");
    assert.equal(answer.props.aiMeta.summary, "Two and two make four.");
    assert.equal(answer.props.aiMeta.model, "fake-model");
    assert.equal(answer.x, 100 + 200 + 32);
    await waitForStatus(browser, (s) => s === "AI answer written to node · fake-model", "the status did not name the model");

    assert.equal(chat.requests.length, 1);
    const [req] = chat.requests;
    assert.equal(req.url, "/v1/chat/completions");
    assert.equal(req.headers.authorization, `Bearer ${KEY}`);
    assert.equal(req.headers.accept, "text/event-stream");
    const body = JSON.parse(req.body);
    assert.equal(body.model, "fake-model");
    assert.equal(body.stream, true);
    assert.match(body.messages[1].content, /### \[sticky sticky_000000000002\]\nWe count apples\.\n\n## Question\nWhat is 2\+2\?$/);

    // The key is kept by the host's secret store, never in the page's storage.
    const stored = await browser.execute(() => JSON.stringify(localStorage));
    assert.ok(!stored.includes(KEY), "the API key was written to local storage");
    assert.ok(!(await browser.execute(status)).includes(KEY));
  });
});
