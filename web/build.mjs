// Makes the one self-contained page: the WebAssembly program, the viewer
// and the page's script and style, all inside crd2f01.html, so that it
// works opened from disk with no network at all.
//
//   node build.mjs PROGRAM.wasm OUTPUT.html
import { readFile, writeFile } from "node:fs/promises";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "esbuild";

const here = dirname(fileURLToPath(import.meta.url));
const [wasmPath, outputPath] = process.argv.slice(2);
if (!wasmPath || !outputPath) {
    console.error("usage: node build.mjs PROGRAM.wasm OUTPUT.html");
    process.exit(2);
}

// Inline scripts must not contain "</script" anywhere.
const inline = (code) => code.replaceAll("</script", "<\\/script");

const page = await build({
    entryPoints: [join(here, "page.js")],
    bundle: true,
    format: "iife",
    minify: true,
    write: false,
    target: "es2020",
});
const viewer = await readFile(join(here, "node_modules/3dmol/build/3Dmol-min.js"), "utf8");
const program = (await readFile(wasmPath)).toString("base64");
const template = await readFile(join(here, "page.html"), "utf8");
const html = template
    .replace("@PROGRAM@", () => program)
    .replace("@VIEWER@", () => inline(viewer))
    .replace("@PAGE@", () => inline(page.outputFiles[0].text));
await writeFile(outputPath, html);
console.log(`wrote ${outputPath} (${Math.round(html.length / 1024)} KB)`);
