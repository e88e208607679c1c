import { useCallback, useEffect, useRef, useState } from "react";
import type { KeyboardEvent as ReactKeyboardEvent, MouseEvent as ReactMouseEvent } from "react";
import { useT } from "../../settings/messages";
import type { ShownTab } from "./tabModel";

/** How long a closing tab plays its exit before it leaves the list. */
export const TAB_CLOSE_MS = 140;

export interface TabsBarProps {
  tabs: readonly ShownTab[];
  activeId: string;
  onActivate: (id: string) => void;
  /** Asked before a tab closes; true lets it close. */
  onRequestClose: (id: string) => Promise<boolean>;
  onClose: (id: string) => void;
  onNewTab: () => void;
}

export function TabsBar(props: TabsBarProps) {
  const t = useT();
  const [closing, setClosing] = useState<ReadonlySet<string>>(() => new Set());
  const closingRef = useRef(new Set<string>());
  const asking = useRef(new Set<string>());
  const timers = useRef(new Map<string, ReturnType<typeof setTimeout>>());
  const live = useRef(true);
  const latest = useRef(props);
  latest.current = props;

  useEffect(() => {
    live.current = true;
    const pending = timers.current;
    return () => {
      live.current = false;
      for (const timer of pending.values()) clearTimeout(timer);
      pending.clear();
    };
  }, []);

  const askClose = useCallback(async (id: string) => {
    if (closingRef.current.has(id) || asking.current.has(id)) return;
    asking.current.add(id);
    let agreed = false;
    try {
      agreed = await latest.current.onRequestClose(id);
    } catch (error) {
      console.warn("[nookpane] close request failed", error);
    } finally {
      asking.current.delete(id);
    }
    if (!agreed || !live.current || closingRef.current.has(id)) return;
    closingRef.current.add(id);
    setClosing(new Set(closingRef.current));
    timers.current.set(
      id,
      setTimeout(() => {
        timers.current.delete(id);
        closingRef.current.delete(id);
        setClosing(new Set(closingRef.current));
        latest.current.onClose(id);
      }, TAB_CLOSE_MS),
    );
  }, []);

  const onTabKey = (id: string) => (event: ReactKeyboardEvent) => {
    if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      props.onActivate(id);
    } else if (event.key === "Delete" || ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "w")) {
      event.preventDefault();
      event.stopPropagation();
      void askClose(id);
    }
  };

  // A middle press would start the page's auto-scroll; its click asks to close instead.
  const onMiddleDown = (event: ReactMouseEvent) => {
    if (event.button === 1) event.preventDefault();
  };
  const onMiddleClick = (id: string) => (event: ReactMouseEvent) => {
    if (event.button !== 1) return;
    event.preventDefault();
    void askClose(id);
  };

  return (
    <div className="nookpane-tabs" role="tablist" aria-label={t("tabs.label")}>
      <div className="nookpane-tabs-strip">
        {props.tabs.map((tab) => {
          const active = tab.id === props.activeId;
          const classes = ["nookpane-tab", `is-${tab.kind}`];
          if (active) classes.push("is-active");
          if (closing.has(tab.id)) classes.push("is-closing");
          return (
            <div
              key={tab.id}
              role="tab"
              aria-selected={active}
              tabIndex={active ? 0 : -1}
              data-tab-id={tab.id}
              data-active={active ? "true" : "false"}
              className={classes.join(" ")}
              title={tab.title}
              onClick={() => props.onActivate(tab.id)}
              onKeyDown={onTabKey(tab.id)}
              onMouseDown={onMiddleDown}
              onAuxClick={onMiddleClick(tab.id)}
            >
              <span className="nookpane-tab-icon" aria-hidden="true">
                {tab.kind === "start" ? "▦" : "▤"}
              </span>
              <span className="nookpane-tab-title">{tab.title}</span>
              {tab.dirty ? <span className="nookpane-tab-dirty" title={t("tabs.unsaved")} /> : null}
              <button
                type="button"
                className="nookpane-tab-close"
                aria-label={t("tabs.close")}
                tabIndex={-1}
                onClick={(event) => {
                  event.stopPropagation();
                  void askClose(tab.id);
                }}
              >
                ×
              </button>
            </div>
          );
        })}
        <button type="button" className="nookpane-tab-add" aria-label={t("tabs.new")} onClick={props.onNewTab}>
          +
        </button>
      </div>
      <div className="nookpane-tabs-drag" />
    </div>
  );
}
