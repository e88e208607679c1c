// Kept in a module of its own so the catalogue rows can name the product without importing the lookup code.
export const BRAND = "Nookpane";
export const BRAND_MARK = BRAND.charAt(0);
export const BRAND_TAGLINE = "本地优先的创意工作台";
export const BETA = true;
export const BRAND_DOMAIN = "nookpane.app";
export const BRAND_EMAIL = "hello@nookpane.app";
