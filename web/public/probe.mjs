// Served as-is from the embedded files so the end-to-end tests can check module scripts get a script type.
export const probe = "nookpane";
