// The languages a code block can be coloured as, its two colour themes and its font. Pure: the language picker
// reads this without pulling in the highlighter.

import type { BoardNode } from "../../board/types";

export interface CodeLanguage {
  id: string;
  label: string;
  /** Listed first in the picker. */
  common: boolean;
  /** A label that depends on the interface language, looked up in the message catalogue instead of `label`. */
  labelKey?: string;
}

export const CODE_LANGUAGES: readonly CodeLanguage[] = [
  { id: "text", label: "纯文本", common: true, labelKey: "code.plainText" },
  { id: "glsl", label: "GLSL", common: true },
  { id: "hlsl", label: "HLSL", common: true },
  { id: "shaderlab", label: "ShaderLab", common: true },
  { id: "c", label: "C", common: true },
  { id: "cpp", label: "C++", common: true },
  { id: "csharp", label: "C#", common: true },
  { id: "python", label: "Python", common: true },
  { id: "javascript", label: "JavaScript", common: false },
  { id: "typescript", label: "TypeScript", common: false },
  { id: "json", label: "JSON", common: false },
  { id: "yaml", label: "YAML", common: false },
  { id: "lua", label: "Lua", common: false },
  { id: "bash", label: "Bash", common: false },
  { id: "sql", label: "SQL", common: false },
  { id: "markdown", label: "Markdown", common: false },
];

const ALIASES: Readonly<Record<string, string>> = {
  cg: "hlsl",
  slang: "hlsl",
  js: "javascript",
  ts: "typescript",
  py: "python",
  cs: "csharp",
  sh: "bash",
  shell: "bash",
  yml: "yaml",
};

const BY_ID = new Map(CODE_LANGUAGES.map((l) => [l.id, l]));

/** The language id a block is coloured as: aliases resolved, anything unknown (or not text at all) is plain text. */
export function normalizeCodeLanguage(language: unknown): string {
  if (typeof language !== "string") return "text";
  const id = language.trim().toLowerCase();
  const resolved = Object.hasOwn(ALIASES, id) ? ALIASES[id] : id;
  return BY_ID.has(resolved) ? resolved : "text";
}

export function codeLanguageLabel(language: unknown): string {
  return BY_ID.get(normalizeCodeLanguage(language))!.label;
}

export interface CodeTheme {
  background: string;
  foreground: string;
  lineNumber: string;
  border: string;
  /** Whether the block draws a 1-pixel border (light blocks would melt into a light board otherwise). */
  bordered: boolean;
  highlighterTheme: "github-dark" | "github-light";
}

export const CODE_THEMES: Readonly<Record<"dark" | "light", CodeTheme>> = {
  dark: { background: "#24292E", foreground: "#E1E4E8", lineNumber: "#6E7681", border: "#30363D", bordered: false, highlighterTheme: "github-dark" },
  light: { background: "#FFFFFF", foreground: "#24292E", lineNumber: "#8C959F", border: "#D0D7DE", bordered: true, highlighterTheme: "github-light" },
};

export const codeThemeName = (node: BoardNode): "dark" | "light" => (node.props.theme === "light" ? "light" : "dark");
export const codeTheme = (node: BoardNode): CodeTheme => CODE_THEMES[codeThemeName(node)];

// DejaVu Sans Mono stands in for the Windows monospace faces on Linux desktops.
export const CODE_FONT_STACK = 'ui-monospace, "Cascadia Code", Consolas, "JetBrains Mono", "DejaVu Sans Mono", monospace';

export const CODE_PADDING = 12;
export const CODE_RADIUS = 8;
export const CODE_SCROLL_BAR_WIDTH = 6;

export function codeFontSize(node: BoardNode): number {
  const size = node.props.fontSize;
  return Math.max(8, typeof size === "number" && Number.isFinite(size) ? size : 13);
}

export const codeLineHeight = (fontSize: number) => (fontSize * 20) / 13;

/** The canvas font of code text; bit 0 of the style is italic, bit 1 bold. */
export function codeFont(fontSize: number, fontStyle = 0): string {
  return `${fontStyle & 1 ? "italic " : ""}${fontStyle & 2 ? "bold " : ""}${fontSize}px ${CODE_FONT_STACK}`;
}
