// The star marks shared by the selection toolbar and the outline.

const STAR_POINTS = "12 2.8 14.8 9 21.5 9.6 16.4 14 17.9 20.6 12 17.1 6.1 20.6 7.6 14 2.5 9.6 9.2 9";

export function StarIcon({ filled = false, size = 16 }: { filled?: boolean; size?: number }) {
  return (
    <svg
      className={`nookpane-star-icon${filled ? " is-filled" : ""}`}
      width={size}
      height={size}
      viewBox="0 0 24 24"
      aria-hidden="true"
      focusable="false"
    >
      <polygon
        points={STAR_POINTS}
        fill={filled ? "currentColor" : "none"}
        stroke="currentColor"
        strokeWidth={1.6}
        strokeLinejoin="round"
      />
    </svg>
  );
}

/** A node both starred and locked: a small star under a padlock's shackle. */
export function StarLockIcon({ size = 15 }: { size?: number }) {
  return (
    <svg className="nookpane-star-lock-icon" width={size} height={size} viewBox="0 0 18 18" aria-hidden="true" focusable="false">
      <path d="M6 7V5.2a3 3 0 0 1 6 0V7" fill="none" stroke="currentColor" strokeWidth={1.4} strokeLinecap="round" />
      <polygon points="9 7.5 10.6 10.7 14 11.1 11.5 13.4 12.2 16.7 9 15 5.8 16.7 6.5 13.4 4 11.1 7.4 10.7" fill="currentColor" />
    </svg>
  );
}

/** A 12-pixel padlock: a filled body under an open-ended shackle. */
export function PadlockIcon({ size = 12 }: { size?: number }) {
  return (
    <svg className="nookpane-padlock-icon" width={size} height={size} viewBox="0 0 16 16" aria-hidden="true" focusable="false">
      <path d="M5.5 7V5.4a2.5 2.5 0 0 1 5 0V7" fill="none" stroke="currentColor" strokeWidth={1.4} strokeLinecap="round" />
      <rect x={3.5} y={7} width={9} height={6.5} rx={1.6} fill="currentColor" />
    </svg>
  );
}
