// Sections of pictures, videos, file links and code blocks, and the source-path list of linked media.

import { useEffect, useRef, useState } from "react";
import { isAbsolutePath } from "../../../board/links";
import { setNodeBounds } from "../../../board/ops/selection";
import { pageStorage } from "../../../settings/appSettings";
import { useT } from "../../../settings/messages";
import { CODE_LANGUAGE_KEY } from "../../../tools/place";
import { CODE_LANGUAGES, normalizeCodeLanguage } from "../../../canvas/codeBlocks/languages";
import { panelToggle, SelButton, Sep } from "../controls/basics";
import { BackgroundControl } from "../controls/colorControls";
import {
  AspectRatioControl, ChannelToggles, FlipControl, ImageScaleControl, LuminanceRangeControl, LuminanceToggle,
} from "../controls/pictureControls";
import { absoluteHint, addPath, nodePaths, promotePath, removePath, writePaths } from "../sourcePaths";
import { num, setProp, str } from "../writes";
import type { PathKind, SectionProps } from "./sectionProps";

export function ImageSection(props: SectionProps) {
  const { editor, node } = props;
  return (
    <>
      <ImageScaleControl editor={editor} nodes={[node]} />
      <AspectRatioControl editor={editor} nodes={[node]} {...panelToggle(props, "imgAspect")} />
      <FlipControl editor={editor} nodes={[node]} />
      <LuminanceToggle editor={editor} node={node} />
      <ChannelToggles editor={editor} nodes={[node]} />
      <LuminanceRangeControl editor={editor} nodes={[node]} />
      <BackgroundControl editor={editor} nodes={[node]} {...panelToggle(props, "imgBg")} />
      <Sep />
    </>
  );
}

export function VideoSection(props: SectionProps) {
  const { editor, node } = props;
  return (
    <>
      <ImageScaleControl editor={editor} nodes={[node]} />
      <FlipControl editor={editor} nodes={[node]} />
      <LuminanceToggle editor={editor} node={node} />
      <ChannelToggles editor={editor} nodes={[node]} />
      <LuminanceRangeControl editor={editor} nodes={[node]} />
      <Sep />
    </>
  );
}

export function FileLinkSection(props: SectionProps) {
  const t = useT();
  const { editor, node } = props;
  const paths = nodePaths(node);
  const showPath = node.props.showPath === true;
  const large = node.props.display === "large";
  const resize = (w: number, h: number) => setNodeBounds(editor, node.id, node.x, node.y, w, h);
  return (
    <>
      <SelButton title={paths[0] ?? str(node.props.path)} onClick={() => props.onOpenLocalPath?.(paths)}>
        {t("sel.open")}
      </SelButton>
      <SelButton
        title={t(showPath ? "sel.hidePath" : "sel.showPath")}
        active={showPath}
        onClick={() =>
          !node.locked &&
          editor.transact(() => {
            setProp(editor, node.id, "showPath", !showPath);
            resize(node.width, !showPath ? 88 : 56);
          })
        }
      >
        {t("sel.cardPath")}
      </SelButton>
      <SelButton
        title={t(large ? "sel.compactIcon" : "sel.largeIcon")}
        active={large}
        onClick={() =>
          !node.locked &&
          editor.transact(() => {
            setProp(editor, node.id, "display", large ? "compact" : "large");
            // Large icons never shrink a card; compact goes back to the card's own height.
            if (large) resize(node.width, showPath ? 88 : 56);
            else resize(Math.max(node.width, 96), Math.max(node.height, 96));
          })
        }
      >
        {t(large ? "sel.compactIcon" : "sel.largeIcon")}
      </SelButton>
      <BackgroundControl editor={editor} nodes={[node]} {...panelToggle(props, "fileBg")} />
      <Sep />
    </>
  );
}

const PATH_KIND: Readonly<Record<string, PathKind>> = { video: "video", pdf: "pdf", fileLink: "fileLink", nestedBoard: "nestedBoard" };

/** The ordered list of places a linked file is looked for; the first that exists is used. */
export function SourcePathsControl(props: SectionProps) {
  const t = useT();
  const { editor, node } = props;
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLSpanElement | null>(null);
  const paths = nodePaths(node);

  useEffect(() => setOpen(false), [node.id]);
  useEffect(() => {
    if (!open) return;
    const onDown = (e: PointerEvent) => {
      if (box.current && !box.current.contains(e.target as Node)) setOpen(false);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.preventDefault();
      e.stopImmediatePropagation();
      setOpen(false);
    };
    window.addEventListener("pointerdown", onDown, true);
    window.addEventListener("keydown", onKey, true);
    return () => {
      window.removeEventListener("pointerdown", onDown, true);
      window.removeEventListener("keydown", onKey, true);
    };
  }, [open]);

  if (!paths.length) return null;
  const write = (list: string[]) => !node.locked && writePaths(editor, node, list);
  const hint = absoluteHint(paths);
  const kind = PATH_KIND[node.type];
  return (
    <span className="nookpane-sel-ctl" ref={box}>
      <button
        type="button"
        className={`nookpane-sel-btn nookpane-src-trigger${open ? " active" : ""}`}
        aria-haspopup="menu"
        title={`${t("sel.sourcePaths")}: ${paths.join("  →  ")}`}
        onClick={() => setOpen((o) => !o)}
      >
        {t("sel.sourcePaths")} <span className="nookpane-src-count">{paths.length}</span> ▾
      </button>
      {open ? (
        <div className="nookpane-flyout nookpane-sel-flyout nookpane-src-menu" role="menu" data-source-path-menu="" onContextMenu={(e) => e.preventDefault()}>
          <div className="nookpane-src-head">{t("sel.sourcePathsHint")}</div>
          {hint ? <div className="nookpane-src-hint">{t(hint)}</div> : null}
          {paths.map((p, i) => (
            <div key={p} className={`nookpane-src-row${i === 0 ? " is-first" : ""}`} data-source-path={p}>
              <span className="nookpane-src-index">{i + 1}</span>
              <span className="nookpane-src-path">{p}</span>
              <span className={`nookpane-src-tag ${isAbsolutePath(p) ? "is-abs" : "is-rel"}`}>{t(isAbsolutePath(p) ? "sel.sourcePathAbsolute" : "sel.sourcePathRelative")}</span>
              <button type="button" className="nookpane-sel-btn" title={t("sel.sourcePathPromote")} disabled={i === 0} onClick={() => write(promotePath(paths, i))}>
                ↑
              </button>
              <button type="button" className="nookpane-sel-btn" title={t("sel.sourcePathRemove")} disabled={paths.length <= 1} onClick={() => write(removePath(paths, i))}>
                ×
              </button>
            </div>
          ))}
          <button
            type="button"
            className="nookpane-sel-btn nookpane-src-add"
            disabled={!props.onPickSourcePath || !kind}
            onClick={() => {
              void props.onPickSourcePath?.(kind).then((picked) => {
                const current = editor.getNode(node.id);
                if (picked && current) !current.locked && writePaths(editor, current, addPath(nodePaths(current), picked));
              });
            }}
          >
            {t("sel.sourcePathAdd")}
          </button>
        </div>
      ) : null}
    </span>
  );
}

const CODE_SIZES = [12, 13, 14, 16];

async function copyText(text: string): Promise<void> {
  try {
    await navigator.clipboard.writeText(text);
    return;
  } catch {
    // The clipboard interface wants a secure context and a fresh gesture; the copy command still works then.
  }
  const area = document.createElement("textarea");
  area.value = text;
  area.setAttribute("readonly", "");
  Object.assign(area.style, { position: "fixed", left: "0", top: "0", opacity: "0" });
  document.body.append(area);
  area.select();
  try {
    document.execCommand("copy");
  } finally {
    area.remove();
  }
}

export function CodeSection(props: SectionProps) {
  const t = useT();
  const { editor, node } = props;
  const p = node.props;
  // An alias or a language the blocks cannot colour shows as what the block is drawn as.
  const language = normalizeCodeLanguage(p.language);
  const size = num(p.fontSize) ?? 13;
  const set = (key: string, value: unknown) => setProp(editor, node.id, key, value);
  const button = (title: string, label: string, active: boolean | undefined, run: () => void) => (
    <button type="button" className={`nookpane-sel-btn${active ? " active" : ""}`} title={title} onClick={run}>
      {label}
    </button>
  );
  return (
    <>
      <Sep />
      <select
        className="nookpane-code-lang"
        title={t("code.language")}
        value={language}
        onPointerDown={(e) => e.stopPropagation()}
        onChange={(e) => {
          const value = e.currentTarget.value;
          set("language", value);
          try {
            pageStorage()?.setItem(CODE_LANGUAGE_KEY, value);
          } catch {
            // Remembering the language for the next block is a convenience; the block itself has it.
          }
        }}
      >
        {CODE_LANGUAGES.map((l) => (
          <option key={l.id} value={l.id}>
            {l.labelKey ? t(l.labelKey) : l.label}
          </option>
        ))}
      </select>
      {button(t("code.theme"), t(p.theme === "light" ? "code.light" : "code.dark"), undefined, () => set("theme", p.theme === "light" ? "dark" : "light"))}
      {button(t("code.lineNumbers"), t("code.lineNumbersShort"), p.showLineNumbers !== false, () => set("showLineNumbers", p.showLineNumbers === false))}
      {button(t("code.wrap"), t("code.wrapShort"), p.wrap === true, () => set("wrap", p.wrap !== true))}
      <Sep />
      {CODE_SIZES.map((s) => (
        <span key={s}>{button(`${s}px`, String(s), s === size, () => set("fontSize", s))}</span>
      ))}
      {button(t("code.copy"), t("code.copyShort"), undefined, () => void copyText(typeof p.text === "string" ? p.text : "").catch((e: unknown) => console.warn("[nookpane] copying code failed", e)))}
    </>
  );
}
