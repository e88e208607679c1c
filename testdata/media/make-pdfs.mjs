// Writes the small PDF files the tests open: `pages.pdf` (three A4 pages, each a full-page colour field with one
// line of text), `locked.pdf` (the same first page behind a user password, RC4 40-bit) and `broken.pdf` (a PDF
// header over bytes that are no PDF). Run with `node testdata/media/make-pdfs.mjs`; the files are committed.
import { createHash } from "node:crypto";
import { writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const A4 = [595.28, 841.89];
// Colour fields the tests look for: red, green, blue (fractions of 1 as PDF writes them).
const PAGES = [
  { rgb: "0.8 0.2 0.2", text: "Page one" },
  { rgb: "0.2 0.7 0.3", text: "Page two" },
  { rgb: "0.2 0.3 0.8", text: "Page three" },
];

function content(page) {
  // Field inset by 40 points so a white margin remains; text at (72, 700), 24 points.
  return `${page.rgb} rg 40 40 ${A4[0] - 80} ${A4[1] - 80} re f 0 0 0 rg BT /F1 24 Tf 72 700 Td (${page.text}) Tj ET\n`;
}

/** RC4, for the standard security handler's revision 2. */
function rc4(key, data) {
  const s = Array.from({ length: 256 }, (_, i) => i);
  for (let i = 0, j = 0; i < 256; i++) {
    j = (j + s[i] + key[i % key.length]) & 255;
    [s[i], s[j]] = [s[j], s[i]];
  }
  const out = Buffer.alloc(data.length);
  for (let n = 0, i = 0, j = 0; n < data.length; n++) {
    i = (i + 1) & 255;
    j = (j + s[i]) & 255;
    [s[i], s[j]] = [s[j], s[i]];
    out[n] = data[n] ^ s[(s[i] + s[j]) & 255];
  }
  return out;
}

const PAD = Buffer.from("28bf4e5e4e758a4164004e56fffa01082e2e00b6d0683e802f0ca9fe6453697a", "hex");
const padded = (pw) => Buffer.concat([Buffer.from(pw, "latin1"), PAD]).subarray(0, 32);
const md5 = (...parts) => createHash("md5").update(Buffer.concat(parts)).digest();

function encryption(userPw, ownerPw, fileId) {
  const P = -44; // print and copy allowed, nothing else
  const p = Buffer.alloc(4);
  p.writeInt32LE(P);
  const O = rc4(md5(padded(ownerPw)).subarray(0, 5), padded(userPw));
  const key = md5(padded(userPw), O, p, fileId).subarray(0, 5);
  const U = rc4(key, PAD);
  const objectKey = (num) => md5(key, Buffer.from([num & 255, (num >> 8) & 255, (num >> 16) & 255, 0, 0])).subarray(0, 10);
  return { O, U, P, objectKey };
}

function build(pages, { userPw } = {}) {
  const fileId = md5(Buffer.from(`nookpane-test-${pages.length}-${userPw ?? ""}`));
  const enc = userPw ? encryption(userPw, "owner", fileId) : null;
  const objects = [];
  const add = (body) => objects.push(body) && objects.length;
  add(null); // 1: catalog, filled in below
  add(null); // 2: page tree
  const font = add(Buffer.from("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
  const kids = [];
  for (const page of pages) {
    const num = objects.length + 1;
    let data = Buffer.from(content(page), "latin1");
    if (enc) data = rc4(enc.objectKey(num), data);
    add(Buffer.concat([Buffer.from(`<< /Length ${data.length} >>\nstream\n`), data, Buffer.from("\nendstream")]));
    kids.push(
      add(Buffer.from(`<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ${A4[0]} ${A4[1]}] /Resources << /Font << /F1 ${font} 0 R >> >> /Contents ${num} 0 R >>`)),
    );
  }
  objects[0] = Buffer.from("<< /Type /Catalog /Pages 2 0 R >>");
  objects[1] = Buffer.from(`<< /Type /Pages /Kids [${kids.map((k) => `${k} 0 R`).join(" ")}] /Count ${kids.length} >>`);
  let encRef = "";
  if (enc) {
    const hex = (b) => `<${b.toString("hex")}>`;
    const n = add(Buffer.from(`<< /Filter /Standard /V 1 /R 2 /O ${hex(enc.O)} /U ${hex(enc.U)} /P ${enc.P} >>`));
    encRef = ` /Encrypt ${n} 0 R`;
  }
  const parts = [Buffer.from("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n", "latin1")];
  let at = parts[0].length;
  const offsets = [];
  objects.forEach((body, i) => {
    offsets.push(at);
    const chunk = Buffer.concat([Buffer.from(`${i + 1} 0 obj\n`), body, Buffer.from("\nendobj\n")]);
    parts.push(chunk);
    at += chunk.length;
  });
  const xref = [`xref\n0 ${objects.length + 1}\n`, "0000000000 65535 f \n", ...offsets.map((o) => `${String(o).padStart(10, "0")} 00000 n \n`)].join("");
  const id = fileId.toString("hex");
  const trailer = `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R${encRef} /ID [<${id}> <${id}>] >>\nstartxref\n${at}\n%%EOF\n`;
  parts.push(Buffer.from(xref + trailer));
  return Buffer.concat(parts);
}

writeFileSync(join(here, "pages.pdf"), build(PAGES));
writeFileSync(join(here, "locked.pdf"), build(PAGES.slice(0, 1), { userPw: "secret" }));
writeFileSync(join(here, "broken.pdf"), Buffer.from("%PDF-1.4\nthis is not a PDF body, only its first line\n%%EOF\n"));
