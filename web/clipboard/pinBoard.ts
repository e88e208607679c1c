// The pin-board site whose image host serves every picture in several sizes under one path. Its real names are
// not built in; an installation that wants the size upgrade sets them here.

export const PIN_BOARD_REFERER = "https://www.pinboard.example/";
/** The image host, and the domain its addresses and the site's other image hosts end in. */
export const PIN_BOARD_IMAGE_HOST = "i.pinboardimg.example";
export const PIN_BOARD_IMAGE_DOMAIN = "pinboardimg.example";
/** Known sizes, largest first. */
export const PIN_BOARD_SIZES = ["originals", "1200x", "736x", "564x"] as const;
