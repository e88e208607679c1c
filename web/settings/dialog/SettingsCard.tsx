// The building blocks every settings section shares: its heading, its cards and the text shown when the search
// leaves no card.

import type { ReactNode } from "react";

export function SectionHeading(props: { title: string; description: string }) {
  return (
    <header className="nookpane-settings-section-head">
      <h2 className="nookpane-settings-section-title">{props.title}</h2>
      <p className="nookpane-settings-section-desc">{props.description}</p>
    </header>
  );
}

export function SettingsCard(props: {
  title: string;
  description?: ReactNode;
  children?: ReactNode;
  /** The control below the text rather than beside it, for controls that need the card's width. */
  stacked?: boolean;
  /** Data attributes that tests and the update flow read. */
  data?: Readonly<Record<`data-${string}`, string>>;
}) {
  return (
    <div className={`nookpane-settings-card${props.stacked ? " nookpane-settings-card-stacked" : ""}`} {...props.data}>
      <div className="nookpane-settings-card-text">
        <div className="nookpane-settings-card-title">{props.title}</div>
        {props.description ? <div className="nookpane-settings-card-desc">{props.description}</div> : null}
      </div>
      {props.children !== undefined ? <div className="nookpane-settings-card-control">{props.children}</div> : null}
    </div>
  );
}

export function SettingsEmpty(props: { text: string }) {
  return <p className="nookpane-settings-empty">{props.text}</p>;
}

/** An on/off switch drawn as one button; " active" while on. */
export function ToggleButton(props: { on: boolean; onToggle: () => void; onLabel: string; offLabel: string }) {
  return (
    <button type="button" className={`nookpane-settings-toggle${props.on ? " active" : ""}`} aria-pressed={props.on}
      onClick={props.onToggle}>
      {props.on ? props.onLabel : props.offLabel}
    </button>
  );
}
