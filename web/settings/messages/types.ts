/** One catalogue row: the English text and the Simplified Chinese text, side by side so the two tables can never drift apart. */
export type MessagePair = readonly [en: string, zh: string];
export type MessageRows = Readonly<Record<string, MessagePair>>;
