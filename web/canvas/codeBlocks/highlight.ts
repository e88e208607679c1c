// Syntax colouring of code blocks. One highlighter serves the page; grammars arrive on first use, so a block is
// first shown plain and repainted once its colours are there. A text that fails to colour is retried twice and
// then stays plain: colouring is a nicety and must never hide the code itself.

import { notifyCodeTokens } from "../media/hooks";
import { normalizeCodeLanguage } from "./languages";
import { type CodeLines, plainCodeTokens, textKey } from "./tokens";

export type HighlighterTheme = "github-dark" | "github-light";

/** What the colouring needs of a highlighter: grammars loaded one by one, and text turned into coloured lines. */
export interface HighlightBackend {
  /** Loads a language's grammar; rejects for a language that has none. */
  loadLanguage(id: string): Promise<void>;
  hasLanguage(id: string): boolean;
  tokenize(text: string, id: string, theme: HighlighterTheme): CodeLines;
}

export interface CodeHighlighterDeps {
  /** Makes the highlighter, once; asked again only after a failure. */
  createBackend(): Promise<HighlightBackend>;
  /** Told after the listeners whenever colours arrive or a retry is due. */
  announce(): void;
  setTimeout(fn: () => void, ms: number): unknown;
}

export interface CodeHighlighter {
  codeTokens(text: string, language: unknown, theme: unknown): CodeLines;
  codeTokensSync(text: string, language: unknown, theme: unknown): CodeLines | null;
  onCodeTokens(listener: () => void): () => void;
  codeTokenRevision(): number;
}

const TOKENS_MAX = 80;
const MAX_ATTEMPTS = 3;
const RETRY_STEP_MS = 600;

const highlighterTheme = (theme: unknown): HighlighterTheme => (theme === "light" ? "github-light" : "github-dark");

export function createCodeHighlighter(deps: CodeHighlighterDeps): CodeHighlighter {
  const cache = new Map<string, CodeLines>();
  const running = new Set<string>();
  /** Keys whose retry is not yet due. */
  const waiting = new Set<string>();
  const attempts = new Map<string, number>();
  const listeners = new Set<() => void>();
  let revision = 0;
  let backend: HighlightBackend | null = null;
  let backendLoad: Promise<HighlightBackend> | null = null;

  function announce(): void {
    revision++;
    for (const l of [...listeners]) l();
    deps.announce();
  }

  function remember(key: string, lines: CodeLines): void {
    cache.delete(key);
    cache.set(key, lines);
    while (cache.size > TOKENS_MAX) cache.delete(cache.keys().next().value!);
  }

  function loadBackend(): Promise<HighlightBackend> {
    backendLoad ??= deps.createBackend().then(
      (b) => (backend = b),
      (err: unknown) => {
        backendLoad = null;
        throw err;
      },
    );
    return backendLoad;
  }

  function start(key: string, text: string, lang: string, theme: HighlighterTheme): void {
    running.add(key);
    loadBackend()
      .then(async (b) => {
        await b.loadLanguage(lang);
        return b.tokenize(text, lang, theme);
      })
      .then(
        (lines) => {
          running.delete(key);
          remember(key, lines);
          attempts.delete(key);
          announce();
        },
        (err: unknown) => {
          running.delete(key);
          const n = (attempts.get(key) ?? 0) + 1;
          attempts.set(key, n);
          console.warn(`[nookpane] code highlight failed for ${lang} (attempt ${n})`, err);
          if (n >= MAX_ATTEMPTS) {
            remember(key, plainCodeTokens(text));
            announce();
            return;
          }
          waiting.add(key);
          deps.setTimeout(() => {
            waiting.delete(key);
            announce();
          }, RETRY_STEP_MS * n);
        },
      );
  }

  /** Plain text's lines, or the cached colours of the text (hit) with the key they are kept under. */
  function lookup(text: string, language: unknown, theme: unknown) {
    const lang = normalizeCodeLanguage(language);
    const hlTheme = highlighterTheme(theme);
    const key = `${lang}|${hlTheme}|${textKey(text)}`;
    const hit = lang === "text" ? plainCodeTokens(text) : cache.get(key);
    return { lang, hlTheme, key, hit };
  }

  return {
    codeTokens(text, language, theme) {
      const { lang, hlTheme, key, hit } = lookup(text, language, theme);
      if (hit) return hit;
      const failed = (attempts.get(key) ?? 0) >= MAX_ATTEMPTS;
      if (!failed && !running.has(key) && !waiting.has(key)) start(key, text, lang, hlTheme);
      return plainCodeTokens(text);
    },

    codeTokensSync(text, language, theme) {
      const { lang, hlTheme, key, hit } = lookup(text, language, theme);
      if (hit) return hit;
      if (!backend?.hasLanguage(lang)) return null;
      try {
        const lines = backend.tokenize(text, lang, hlTheme);
        remember(key, lines);
        return lines;
      } catch {
        // The asynchronous path retries and reports it.
        return null;
      }
    },

    onCodeTokens(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },

    codeTokenRevision: () => revision,
  };
}

// ---- the page's highlighter ----

type GrammarModule = Promise<{ default: unknown }>;

/** Only these grammars are built into the program; each becomes a chunk of its own, fetched on first use. */
const GRAMMARS: Readonly<Record<string, () => GrammarModule>> = {
  glsl: () => import("shiki/langs/glsl.mjs"),
  hlsl: () => import("shiki/langs/hlsl.mjs"),
  shaderlab: () => import("shiki/langs/shaderlab.mjs"),
  c: () => import("shiki/langs/c.mjs"),
  cpp: () => import("shiki/langs/cpp.mjs"),
  csharp: () => import("shiki/langs/csharp.mjs"),
  python: () => import("shiki/langs/python.mjs"),
  javascript: () => import("shiki/langs/javascript.mjs"),
  typescript: () => import("shiki/langs/typescript.mjs"),
  json: () => import("shiki/langs/json.mjs"),
  yaml: () => import("shiki/langs/yaml.mjs"),
  lua: () => import("shiki/langs/lua.mjs"),
  bash: () => import("shiki/langs/bash.mjs"),
  sql: () => import("shiki/langs/sql.mjs"),
  markdown: () => import("shiki/langs/markdown.mjs"),
};

export const HIGHLIGHTED_LANGUAGES: readonly string[] = Object.keys(GRAMMARS);

/** Shiki with its JavaScript regular-expression engine: the page's policy allows no compiled code from strings. */
export async function createShikiBackend(): Promise<HighlightBackend> {
  const [{ createHighlighterCore }, { createJavaScriptRegexEngine }] = await Promise.all([import("shiki/core"), import("shiki/engine/javascript")]);
  const highlighter = await createHighlighterCore({
    themes: [import("shiki/themes/github-dark.mjs"), import("shiki/themes/github-light.mjs")],
    langs: [],
    // Forgiving: a grammar rule the engine cannot express is skipped instead of failing the whole language.
    engine: createJavaScriptRegexEngine({ forgiving: true }),
  });
  const loads = new Map<string, Promise<void>>();
  const loaded = new Set<string>();
  return {
    loadLanguage(id) {
      const grammar = Object.hasOwn(GRAMMARS, id) ? GRAMMARS[id] : undefined;
      if (!grammar) return Promise.reject(new Error(`unsupported language: ${id}`));
      let load = loads.get(id);
      if (!load) {
        load = grammar()
          .then((m) => highlighter.loadLanguage(m.default as Parameters<typeof highlighter.loadLanguage>[0]))
          .then(() => void loaded.add(id));
        // A chunk that failed to arrive is fetched again on the next attempt.
        load.catch(() => loads.delete(id));
        loads.set(id, load);
      }
      return load;
    },
    hasLanguage: (id) => loaded.has(id),
    tokenize(text, id, theme) {
      return highlighter.codeToTokensBase(text, { lang: id, theme }).map((line) =>
        line.map((t) => {
          const fontStyle = typeof t.fontStyle === "number" && t.fontStyle > 0 ? t.fontStyle & 3 : 0;
          return t.color ? { content: t.content, color: t.color, fontStyle } : { content: t.content, fontStyle };
        }),
      );
    },
  };
}

let framePending = false;
/** The canvas hears of new colours at most once per animation frame. */
function announceOncePerFrame(): void {
  if (framePending) return;
  framePending = true;
  const later = typeof requestAnimationFrame === "function" ? requestAnimationFrame : (fn: () => void) => setTimeout(fn, 16);
  later(() => {
    framePending = false;
    notifyCodeTokens();
  });
}

const page = createCodeHighlighter({
  createBackend: createShikiBackend,
  announce: announceOncePerFrame,
  setTimeout: (fn, ms) => setTimeout(fn, ms),
});

/** Tokens to show now: cached colours, else plain lines while colouring starts (once per text). */
export const codeTokens = page.codeTokens;
/** Colours at once when the highlighter and grammar are already loaded; plain lines for plain text; else null. */
export const codeTokensSync = page.codeTokensSync;
export const onCodeTokens = page.onCodeTokens;
export const codeTokenRevision = page.codeTokenRevision;
