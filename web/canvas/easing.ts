// Easing of the canvas's fades and moves: cubic, with the progress clamped to [0, 1].

export const easeOut = (t: number) => 1 - (1 - Math.min(1, Math.max(0, t))) ** 3;
export const easeIn = (t: number) => Math.min(1, Math.max(0, t)) ** 3;
