// The try-it page in Debian's headless Chromium, served with barimg.cgi by
// lighttpd on a free loopback port: filling in the form loads the barcode.
//   BARIMG_SOURCE_DIR  the project's source folder
//   BARIMG_CGI         the built barimg.cgi
//   BARIMG_SCREENSHOT  if set, where to save a screenshot of the filled page
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, existsSync } from "node:fs";
import { createServer, connect } from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";

const sourceDir = process.env.BARIMG_SOURCE_DIR;
const cgi = process.env.BARIMG_CGI;

function freePort() {
  return new Promise((resolve) => {
    const server = createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitForPort(port, milliseconds) {
  const deadline = Date.now() + milliseconds;
  while (Date.now() < deadline) {
    const up = await new Promise((resolve) => {
      const socket = connect(port, "127.0.0.1", () => { socket.end(); resolve(true); });
      socket.on("error", () => resolve(false));
    });
    if (up) return true;
    await new Promise((r) => setTimeout(r, 25));
  }
  return false;
}

// Chromium from PATH or $CHROMIUM; users' browsers live in many places.
function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  return execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"]).toString().trim();
}

let server, context, page, userDataDir, baseUrl;

before(async () => {
  assert.ok(sourceDir && cgi, "BARIMG_SOURCE_DIR and BARIMG_CGI must be set");
  const port = await freePort();
  const lighttpd = existsSync("/usr/sbin/lighttpd") ? "/usr/sbin/lighttpd" : "lighttpd";
  server = spawn(lighttpd, ["-D", "-f", path.join(sourceDir, "web/lighttpd.conf")], {
    env: { ...process.env, BARIMG_WEB_ROOT: path.join(sourceDir, "web", "www"), BARIMG_CGI: cgi, BARIMG_PORT: String(port) },
    stdio: "ignore",
  });
  assert.ok(await waitForPort(port, 5000), "lighttpd did not start");
  baseUrl = `http://127.0.0.1:${port}/`;

  userDataDir = mkdtempSync(path.join(tmpdir(), "barimg-chromium-"));
  const isRoot = process.getuid?.() === 0;
  context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: chromiumPath(),
    headless: true,
    // Chromium will not start as root with its sandbox; everyone else keeps it.
    chromiumSandbox: !isRoot,
    args: ["--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run",
           "--disable-gpu"],
    viewport: { width: 900, height: 900 },
  });
  page = await context.newPage();
});

after(async () => {
  await context?.close();
  server?.kill();
  if (userDataDir) rmSync(userDataDir, { recursive: true, force: true });
});

async function loadedImage(expectedQuery) {
  await page.waitForFunction((q) => {
    const img = document.getElementById("barcode");
    return img.src.endsWith("?" + q) && img.complete && img.naturalWidth > 0;
  }, expectedQuery, { timeout: 10000 });
  return page.$eval("#barcode", (img) => ({ width: img.naturalWidth, height: img.naturalHeight }));
}

test("the default form shows the EAN-13 example", async () => {
  await page.goto(baseUrl);
  const query = "-JAN&4901234567894&-W&1&-D&2&-H&40&-C&2&-PNG";
  assert.equal(await page.textContent("#query"), query);
  // 95 modules and 3 of margin at 2 pixels; 40 pixels of bars and a 14-pixel caption band.
  assert.deepEqual(await loadedImage(query), { width: 196, height: 54 });
});

test("an example with its check digit drops it when the check is appended", async () => {
  await page.goto(baseUrl);
  await page.selectOption("#symbology", "-JAN");
  await page.check("#check");
  assert.equal(await page.inputValue("#data"), "490123456789");
  const query = await page.textContent("#query");
  assert.ok(query.startsWith("-JANC&490123456789"), query);
  // The default form: 95 modules and 3 of margin at 2 pixels, as the EAN-13 it was.
  assert.deepEqual(await loadedImage(query), { width: 196, height: 54 });
  await page.uncheck("#check");
  assert.equal(await page.inputValue("#data"), "4901234567894");
});

test("the barcode follows the form as it is edited", async () => {
  await page.goto(baseUrl);
  await page.selectOption("#symbology", "-C128B");
  await page.fill("#data", "Hello page");
  await page.check("#check");
  await page.fill("#width-class", "2");
  await page.fill("#unit", "1");
  await page.fill("#height", "30");
  await page.selectOption("#caption", "3");
  await page.selectOption("#orientation", "-V2");
  await page.selectOption("#format", "-PNG1");
  const query = "-C128BC&Hello%20page&-W&2&-D&1&-H&30&-C&3&-V2&-PNG1";
  assert.equal(await page.textContent("#query"), query);
  // 10 characters, the check, start and stop: (11 x 13 + 2) x 2 modules and
  // 3 of margin along; 30 of bars and the 15-pixel band of font 3 across.
  assert.deepEqual(await loadedImage(query), { width: 45, height: 293 });
  if (process.env.BARIMG_SCREENSHOT) {
    await page.selectOption("#orientation", "");
    await page.fill("#unit", "2");
    await loadedImage("-C128BC&Hello%20page&-W&2&-D&2&-H&30&-C&3&-PNG1");
    await page.screenshot({ path: process.env.BARIMG_SCREENSHOT, fullPage: true });
  }
});

test("the quiet zone and the SVG form", async () => {
  await page.goto(baseUrl);
  await page.selectOption("#quiet-zone", "11");
  await page.selectOption("#format", "-SVG");
  const query = "-JAN&4901234567894&-W&1&-D&2&-H&40&-C&2&-Q&11&-SVG";
  assert.equal(await page.textContent("#query"), query);
  // 95 modules and 11 on each side, 2 pixels each; 40 of bars and the 14-pixel band.
  assert.deepEqual(await loadedImage(query), { width: 234, height: 54 });
});

test("the PDF form and the size in millimetres at a resolution", async () => {
  await page.goto(baseUrl);
  await page.fill("#dpi", "300");
  await page.selectOption("#format", "-PDF");
  const query = "-JAN&4901234567894&-W&1&-D&2&-H&40&-C&2&-DPI&300&-PDF";
  assert.equal(await page.textContent("#query"), query);
  // The preview is the PNG of the same symbol; the link is the PDF.
  assert.deepEqual(await loadedImage(query.replace("-PDF", "-PNG")), { width: 196, height: 54 });
  await page.waitForFunction(() => document.getElementById("status").textContent.includes("mm"), null, { timeout: 10000 });
  assert.equal(await page.textContent("#status"), "196 × 54 pixels, 16.6 × 4.6 mm at 300 dpi");
  const href = await page.getAttribute("#pdf-link", "href");
  assert.ok(href.endsWith("?" + query), href);
  const answer = await page.evaluate(async (u) => {
    const r = await fetch(u);
    return { type: r.headers.get("content-type"), start: (await r.text()).slice(0, 8) };
  }, href);
  assert.deepEqual(answer, { type: "application/pdf", start: "%PDF-1.4" });
  // An SVG at the resolution, sized in millimetres, still counts its pixels.
  await page.selectOption("#format", "-SVG");
  await loadedImage(query.replace("-PDF", "-SVG"));
  await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("196 × 54"), null,
                             { timeout: 10000 });
  assert.equal(await page.textContent("#status"), "196 × 54 pixels, 16.6 × 4.6 mm at 300 dpi");
});

test("a length in millimetres, bar width reduction and the EPS form", async () => {
  await page.goto(baseUrl);
  await page.fill("#unit", "0.33mm");
  await page.fill("#dpi", "300");
  await page.fill("#bwr", "1");
  await page.selectOption("#format", "-EPS");
  const query = "-JAN&4901234567894&-W&1&-D&0.33mm&-H&40&-C&2&-DPI&300&-BWR&1&-EPS";
  assert.equal(await page.textContent("#query"), query);
  // 0.33 mm is 4 dots at 300 dpi: (95 + 3) x 4 pixels along; the preview is the PNG.
  assert.deepEqual(await loadedImage(query.replace("-EPS", "-PNG")), { width: 392, height: 54 });
  const href = await page.getAttribute("#pdf-link", "href");
  const answer = await page.evaluate(async (u) => {
    const r = await fetch(u);
    return { type: r.headers.get("content-type"), start: (await r.text()).slice(0, 10) };
  }, href);
  assert.deepEqual(answer, { type: "application/postscript", start: "%!PS-Adobe" });
});

test("a book in the retail layout, and a carton's bearer bars", async () => {
  await page.goto(baseUrl);
  await page.selectOption("#symbology", "-ISBN");
  await page.check("#retail");
  // The add-on's '+' goes into the query as %2B, not as a space.
  let query = "-ISBN&978-4-10-109205-8%2B52495&-W&1&-D&2&-H&40&-C&2&-RETAIL&-PNG";
  assert.equal(await page.textContent("#query"), query);
  // 10 pixels of margin for the leading 9, 151 modules (EAN-13, the gap, EAN-5) and 2 of margin at
  // 2 pixels; the ISBN line's 15 pixels, 40 of bars, a light row and the 13 of the digits.
  assert.deepEqual(await loadedImage(query), { width: 316, height: 69 });
  await page.uncheck("#retail");
  await page.selectOption("#symbology", "-ITF14");
  await page.fill("#bearer", "3");
  query = "-ITF14&15400141288763&-W&1&-D&2&-H&40&-C&2&-BEARER&3&-PNG";
  assert.equal(await page.textContent("#query"), query);
  // 40 of bars between two bearer bars of 3 narrow bars (6 pixels), then the 14-pixel caption band.
  assert.deepEqual(await loadedImage(query), { width: 264, height: 66 });
});

test("a rejected query shows the program's reason", async () => {
  await page.goto(baseUrl);
  await page.fill("#data", "123");
  await page.waitForFunction(() => document.getElementById("status").className === "error", null, { timeout: 10000 });
  assert.equal(await page.textContent("#status"), "EAN/UPC data must be 7, 8, 12 or 13 digits");
});
