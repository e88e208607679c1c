// Live web pages over the canvas: one card per web node, a sandboxed frame under a bar with the address,
// history, page zoom and buttons. Cards are placed by direct style changes on every editor change; React
// renders them again only when what a card shows changes.

import { useCallback, useEffect, useLayoutEffect, useRef, useState, useSyncExternalStore } from "react";
import type { BoardEditor } from "../../board";
import { updateNodeProps, setNodeBounds } from "../../board/ops/selection";
import type { BoardNode, WebProps } from "../../board/types";
import { WEB_ZOOM_VERSION } from "../../board/kinds/web";
import { assetText } from "../media/assetStore";
import { getGridStep } from "../gridPlan";
import { nodesOfKinds } from "../kindList";
import type { ScreenRect } from "../spatial/handles";
import { type CardDrag, startCardDrag } from "./cardDrag";
import {
  FRAME_PERMISSIONS,
  LOCAL_SANDBOX,
  REMOTE_SANDBOX,
  WEB_FIT_SIZE,
  cardHistory,
  frameLayout,
  frameSource,
  historyStep,
  navigatedProps,
  navigationTarget,
  zoomPercent,
  zoomedProps,
} from "./webCardRules";

// The card's texts are Chinese in every language.
const T = {
  back: "后退（地址栏历史）",
  forward: "前进（地址栏历史）",
  address: "网页地址",
  zoomOut: "缩小网页",
  zoomIn: "放大网页",
  fit: "放大到适合网页",
  reload: "刷新网页",
  open: "在浏览器中打开",
  exit: "退出网页交互 (Esc)",
  shield: "单击选中，双击进入网页",
  shieldHint: "双击进入网页",
  localMissing: "本地 HTML 尚未载入",
};

export interface WebCardLayerProps {
  editor: BoardEditor;
  screenRectFor: (id: string) => ScreenRect | null;
  onOpenLink: (address: string) => void;
  onZoomAt: (clientX: number, clientY: number, deltaY: number) => void;
  navigating: boolean;
}

interface CardView {
  id: string;
  props: WebProps;
  html: string | null;
}

/** The web nodes and what they show; the same array while none of that changes. */
function useCardViews(editor: BoardEditor): CardView[] {
  const cache = useRef<{ key: string; views: CardView[]; nodes: readonly BoardNode[] | null }>({ key: "", views: [], nodes: null });
  const read = useCallback(() => {
    // Only a change to a web node changes a card (the list stays the same array otherwise), and a local card still
    // waiting for its page.
    const c = cache.current;
    const nodes = nodesOfKinds(editor.getScene().nodes, editor.sceneRev, ["web"]);
    if (c.nodes === nodes && !c.views.some((v) => v.props.mode === "local" && v.html === null)) return c.views;
    const views = nodes.map((n) => {
      const props = (n.props ?? {}) as WebProps;
      return { id: n.id, props, html: props.mode === "local" ? assetText(props.assetId ?? "") : null };
    });
    const key = JSON.stringify(views.map((v) => [v.id, v.props, v.html !== null && v.html.length]));
    cache.current = key === c.key ? { ...c, nodes } : { key, views, nodes };
    return cache.current.views;
  }, [editor]);
  return useSyncExternalStore(useCallback((cb) => editor.subscribe(cb), [editor]), read, read);
}

function selectedWebCard(editor: BoardEditor): string | null {
  const sel = editor.getSelection();
  return sel.length === 1 && editor.getNode(sel[0])?.type === "web" ? sel[0] : null;
}

export function WebCardLayer(props: WebCardLayerProps) {
  const { editor, navigating } = props;
  const views = useCardViews(editor);
  const [interactive, setInteractive] = useState<string | null>(null);
  const [reloads, setReloads] = useState<Record<string, number>>({});
  const [modifierHeld, setModifierHeld] = useState(false);
  const loadedOnce = useRef(new Set<string>());
  const hovered = useRef<string | null>(null);
  const elements = useRef(new Map<string, HTMLDivElement>());
  const latest = useRef(props);
  latest.current = props;

  const reload = useCallback((id: string) => setReloads((r) => ({ ...r, [id]: (r[id] ?? 0) + 1 })), []);

  const place = useCallback(() => {
    const zoom = editor.getMeta().viewport.zoom;
    for (const [id, el] of elements.current) {
      const node = editor.getNode(id);
      const rect = node ? latest.current.screenRectFor(id) : null;
      if (!node || !rect) {
        el.style.display = "none";
        continue;
      }
      el.style.display = "";
      el.style.left = `${rect.x}px`;
      el.style.top = `${rect.y}px`;
      el.style.width = `${Math.max(80, rect.w)}px`;
      el.style.height = `${Math.max(60, rect.h)}px`;
      el.style.zIndex = String(Math.round(Number.isFinite(node.zIndex) ? node.zIndex : 0));
      const frame = el.querySelector<HTMLElement>(".nookpane-web-frame");
      if (frame) {
        const f = frameLayout(node, (node.props ?? {}) as WebProps, zoom);
        frame.style.width = `${f.width}px`;
        frame.style.height = `${f.height}px`;
        frame.style.transform = `scale(${f.scale})`;
      }
    }
  }, [editor]);

  useLayoutEffect(() => {
    place();
    return editor.subscribe(place);
  }, [editor, place, views, reloads]);

  // Interactive mode ends when its card goes or the shell starts changing boards.
  useEffect(() => {
    if (interactive && (navigating || !views.some((v) => v.id === interactive))) setInteractive(null);
  }, [interactive, navigating, views]);

  useEffect(() => {
    if (!interactive) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      const target = e.target as HTMLElement | null;
      if (target && (target.tagName === "INPUT" || target.tagName === "TEXTAREA" || target.isContentEditable)) return;
      editor.setSelection([]);
      setInteractive(null);
    };
    const onPress = (e: PointerEvent) => {
      const card = elements.current.get(interactive);
      if (card && !card.contains(e.target as Node)) setInteractive(null);
    };
    window.addEventListener("keydown", onKey, true);
    window.addEventListener("pointerdown", onPress, true);
    return () => {
      window.removeEventListener("keydown", onKey, true);
      window.removeEventListener("pointerdown", onPress, true);
    };
  }, [editor, interactive]);

  // Ctrl or Meta: frames stop taking the pointer, and +/- zoom the selected card (else the one under the pointer).
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      setModifierHeld(e.ctrlKey || e.metaKey);
      if (e.type !== "keydown" || !(e.ctrlKey || e.metaKey)) return;
      const delta = e.key === "+" || e.key === "=" ? 0.1 : e.key === "-" || e.key === "_" ? -0.1 : 0;
      const id = delta ? (selectedWebCard(editor) ?? hovered.current) : null;
      const node = id ? editor.getNode(id) : undefined;
      if (!node || node.type !== "web") return;
      e.preventDefault();
      e.stopImmediatePropagation();
      updateNodeProps(editor, node.id, zoomedProps((node.props ?? {}) as WebProps, delta));
    };
    const onBlur = () => setModifierHeld(false);
    window.addEventListener("keydown", onKey, true);
    window.addEventListener("keyup", onKey, true);
    window.addEventListener("blur", onBlur);
    return () => {
      window.removeEventListener("keydown", onKey, true);
      window.removeEventListener("keyup", onKey, true);
      window.removeEventListener("blur", onBlur);
    };
  }, [editor]);

  const onFrameLoad = useCallback(
    (id: string) => {
      if (loadedOnce.current.has(id)) return;
      loadedOnce.current.add(id);
      window.setTimeout(() => reload(id), 80);
    },
    [reload],
  );

  const register = useCallback((id: string, el: HTMLDivElement | null) => {
    if (el) elements.current.set(id, el);
    else elements.current.delete(id);
  }, []);

  return (
    <div className="nookpane-web-layer">
      {views.map((v) => (
        <WebCard
          key={v.id}
          view={v}
          editor={editor}
          interactive={interactive === v.id}
          framesBlocked={modifierHeld || navigating}
          reloadKey={reloads[v.id] ?? 0}
          register={register}
          onEnter={() => {
            editor.setSelection([v.id]);
            setInteractive(v.id);
          }}
          onExit={() => {
            editor.setSelection([]);
            setInteractive(null);
          }}
          onReload={() => reload(v.id)}
          onFrameLoad={() => onFrameLoad(v.id)}
          onHover={(over) => {
            if (over) hovered.current = v.id;
            else if (hovered.current === v.id) hovered.current = null;
          }}
          onOpenLink={(address) => latest.current.onOpenLink(address)}
          onZoomAt={(x, y, d) => latest.current.onZoomAt(x, y, d)}
        />
      ))}
    </div>
  );
}

interface WebCardProps {
  view: CardView;
  editor: BoardEditor;
  interactive: boolean;
  framesBlocked: boolean;
  reloadKey: number;
  register: (id: string, el: HTMLDivElement | null) => void;
  onEnter: () => void;
  onExit: () => void;
  onReload: () => void;
  onFrameLoad: () => void;
  onHover: (over: boolean) => void;
  onOpenLink: (address: string) => void;
  onZoomAt: (clientX: number, clientY: number, deltaY: number) => void;
}

function WebCard(p: WebCardProps) {
  const { view, editor } = p;
  const { id, props } = view;
  const remote = props.mode !== "local";
  const { history, index } = cardHistory(props);
  const root = useRef<HTMLDivElement | null>(null);
  const drag = useRef<{ drag: CardDrag | null; pan: { x: number; y: number } | null }>({ drag: null, pan: null });

  const setRoot = useCallback(
    (el: HTMLDivElement | null) => {
      root.current = el;
      p.register(id, el);
    },
    [id, p.register],
  );

  // A native listener: the page's wheel must never reach the canvas, and zooming needs preventDefault.
  const interactive = p.interactive;
  const zoomAt = useRef(p.onZoomAt);
  zoomAt.current = p.onZoomAt;
  useEffect(() => {
    const el = root.current;
    if (!el) return;
    const onWheel = (e: WheelEvent) => {
      e.stopPropagation();
      if (interactive) return;
      e.preventDefault();
      zoomAt.current(e.clientX, e.clientY, e.deltaY);
    };
    el.addEventListener("wheel", onWheel, { passive: false });
    return () => el.removeEventListener("wheel", onWheel);
  }, [interactive]);

  const setProps = (partial: Partial<WebProps>) => updateNodeProps(editor, id, partial as Record<string, unknown>);

  const navigate = (text: string): boolean => {
    const target = navigationTarget(text);
    if (!target) return false;
    if (target !== props.url) setProps(navigatedProps(props, target));
    p.onReload();
    return true;
  };

  const onPointerDown = (e: React.PointerEvent, kind: "move" | "resize" | "pan-only") => {
    if (e.button === 1) {
      e.preventDefault();
      e.stopPropagation();
      drag.current.pan = { x: e.clientX, y: e.clientY };
      e.currentTarget.setPointerCapture?.(e.pointerId);
      return;
    }
    if (e.button !== 0 || kind === "pan-only") return;
    if ((e.target as HTMLElement).closest("button, input")) return;
    e.stopPropagation();
    const started = startCardDrag(editor, id, kind, e.clientX, e.clientY, getGridStep());
    if (!started) {
      editor.setSelection([id]);
      return;
    }
    drag.current.drag = started;
    e.currentTarget.setPointerCapture?.(e.pointerId);
  };
  const onPointerMove = (e: React.PointerEvent) => {
    const pan = drag.current.pan;
    if (pan) {
      const v = editor.getMeta().viewport;
      editor.setViewport({ ...v, x: v.x + e.clientX - pan.x, y: v.y + e.clientY - pan.y });
      drag.current.pan = { x: e.clientX, y: e.clientY };
      return;
    }
    drag.current.drag?.move(e.clientX, e.clientY, e.ctrlKey || e.metaKey);
  };
  const onPointerUp = () => {
    drag.current.pan = null;
    drag.current.drag?.end();
    drag.current.drag = null;
  };
  const handlers = (kind: "move" | "resize" | "pan-only") => ({
    onPointerDown: (e: React.PointerEvent) => onPointerDown(e, kind),
    onPointerMove,
    onPointerUp,
    onPointerCancel: () => {
      drag.current.pan = null;
      drag.current.drag?.cancel();
      drag.current.drag = null;
    },
  });

  const zoomBy = (delta: number) => setProps(zoomedProps(props, delta));
  const fit = () => {
    const node = editor.getNode(id) as BoardNode | undefined;
    if (!node) return;
    setNodeBounds(editor, id, node.x, node.y, Math.max(node.width, WEB_FIT_SIZE.width), Math.max(node.height, WEB_FIT_SIZE.height));
    setProps({ zoom: 1, zoomVersion: WEB_ZOOM_VERSION });
  };

  const source = remote ? frameSource(props.url) : null;
  const frame =
    !remote && view.html === null ? (
      <div className="nookpane-web-missing">{T.localMissing}</div>
    ) : remote && !source ? null : (
      <iframe
        key={p.reloadKey}
        className="nookpane-web-frame"
        title={props.title || "Web card"}
        src={remote ? source! : undefined}
        srcDoc={remote ? undefined : (view.html ?? "")}
        sandbox={remote ? REMOTE_SANDBOX : LOCAL_SANDBOX}
        allow={FRAME_PERMISSIONS}
        referrerPolicy="no-referrer"
        style={{ pointerEvents: p.framesBlocked ? "none" : undefined }}
        onLoad={p.onFrameLoad}
      />
    );

  return (
    <div
      ref={setRoot}
      className={`nookpane-web-card${p.interactive ? " is-interactive" : ""}`}
      data-web-card={id}
      onPointerEnter={() => p.onHover(true)}
      onPointerLeave={() => p.onHover(false)}
      {...handlers("pan-only")}
    >
      <div className="nookpane-web-bar" {...handlers("move")}>
        <span className="nookpane-web-badge">{remote ? "WEB" : "LOCAL"}</span>
        {remote ? (
          <>
            <button type="button" title={T.back} disabled={index <= 0} onClick={() => setProps(historyStep(props, -1)!)}>‹</button>
            <button type="button" title={T.forward} disabled={index >= history.length - 1} onClick={() => setProps(historyStep(props, 1)!)}>›</button>
            <AddressField address={props.url ?? ""} onNavigate={navigate} />
          </>
        ) : (
          <span className="nookpane-web-title">
            {props.title || "Web"} <small>{props.assetId}</small>
          </span>
        )}
        <button type="button" title={T.zoomOut} onClick={() => zoomBy(-0.1)}>−</button>
        <span className="nookpane-web-zoom">{zoomPercent(props)}</span>
        <button type="button" title={T.zoomIn} onClick={() => zoomBy(0.1)}>+</button>
        <button type="button" title={T.fit} onClick={fit}>⤢</button>
        <button type="button" title={T.reload} onClick={p.onReload}>↻</button>
        {remote && source ? (
          <button type="button" title={T.open} onClick={() => p.onOpenLink(source)}>↗</button>
        ) : null}
        {p.interactive ? (
          <button type="button" title={T.exit} onClick={p.onExit}>Esc</button>
        ) : null}
      </div>
      <div className="nookpane-web-body">
        {frame}
        {p.interactive ? null : (
          <div
            className="nookpane-web-shield"
            title={T.shield}
            tabIndex={0}
            onDoubleClick={p.onEnter}
            onKeyDown={(e) => {
              if (e.key !== "Enter" && e.key !== " ") return;
              e.preventDefault();
              e.stopPropagation();
              p.onEnter();
            }}
            {...handlers("move")}
          >
            <span>{T.shieldHint}</span>
          </div>
        )}
      </div>
      <div className="nookpane-web-resize" {...handlers("resize")} />
    </div>
  );
}

function AddressField(props: { address: string; onNavigate: (text: string) => boolean }) {
  const [draft, setDraft] = useState(props.address);
  const skipBlur = useRef(false);
  useEffect(() => setDraft(props.address), [props.address]);
  const leave = (el: HTMLInputElement) => {
    skipBlur.current = true;
    el.blur();
    skipBlur.current = false;
  };
  return (
    <input
      className="nookpane-web-address"
      aria-label={T.address}
      title={T.address}
      spellCheck={false}
      value={draft}
      onChange={(e) => setDraft(e.target.value)}
      onFocus={(e) => e.target.select()}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key === "Escape") {
          e.preventDefault();
          setDraft(props.address);
          leave(e.currentTarget);
        } else if (e.key === "Enter") {
          e.preventDefault();
          if (props.onNavigate(draft)) leave(e.currentTarget);
        }
      }}
      onBlur={() => {
        if (!skipBlur.current && draft !== props.address) props.onNavigate(draft);
      }}
    />
  );
}
