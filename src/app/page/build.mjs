// Builds the page bundle: TypeScript and CSS into one script and one style sheet, the HTML with
// the product's name and version, and (with --cpp) the C++ source that carries those files inside
// the program. Usage:
//   node src/app/page/build.mjs --out <folder> [--cpp <file.cpp>] [--product Ondrel] [--version x.y.z] [--dev]
import { build } from 'esbuild';
import { mkdir, readFile, readdir, rename, writeFile } from 'node:fs/promises';
import { dirname, join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 && at + 1 < args.length ? args[at + 1] : fallback;
};
const out = option('--out', join(here, '..', '..', '..', 'build', 'page'));
const cpp = option('--cpp', null);
const product = option('--product', 'Ondrel');
const version = option('--version', '0.0.0');
const dev = args.includes('--dev');

const mimeTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
};

// Writes through a temporary file and a rename, and leaves an unchanged file alone so that the
// build does not recompile the program for nothing.
async function writeIfChanged(file, content) {
  const existing = await readFile(file).catch(() => null);
  if (existing && Buffer.compare(existing, Buffer.from(content)) === 0) return;
  await writeFile(`${file}.tmp`, content);
  await rename(`${file}.tmp`, file);
}

await mkdir(out, { recursive: true });
await build({
  entryPoints: { app: join(here, 'src', 'main.tsx') },
  outdir: out,
  bundle: true,
  format: 'iife',
  target: ['chrome110', 'safari16'],
  minify: !dev,
  sourcemap: dev ? 'inline' : false,
  jsx: 'automatic',
  jsxImportSource: 'preact',
  legalComments: 'none',
  charset: 'utf8',
  logLevel: 'warning',
  write: true,
});
const html = (await readFile(join(here, 'index.html'), 'utf8'))
  .replaceAll('@ONDREL_PRODUCT_NAME@', product)
  .replaceAll('@ONDREL_VERSION@', version);
await writeIfChanged(join(out, 'index.html'), html);

if (cpp) {
  const files = (await readdir(out)).filter((name) => Object.keys(mimeTypes).some((ext) => name.endsWith(ext))).sort();
  let body = '';
  let table = '';
  for (const [index, name] of files.entries()) {
    const bytes = await readFile(join(out, name));
    const mime = mimeTypes[Object.keys(mimeTypes).find((ext) => name.endsWith(ext))];
    // Decimal bytes, 40 a line: large bundles compile quickly this way.
    const lines = [];
    for (let i = 0; i < bytes.length; i += 40) lines.push(Array.from(bytes.subarray(i, i + 40)).join(','));
    body += `const unsigned char file_${index}[] = {\n${lines.join(',\n')}${bytes.length ? ',' : ''}0};\n`;
    table += `    {"/${name}", "${mime}", file_${index}, ${bytes.length}},\n`;
  }
  const source = `// Generated from src/app/page by ${relative(join(here, '..', '..', '..'), fileURLToPath(import.meta.url))}. Do not edit.
#include <cstddef>

#include "app/page_bundle_files.hpp"

namespace ondrel::app {
namespace {

${body}
}  // namespace

const EmbeddedPageFile embedded_page_files[] = {
${table}};
const std::size_t embedded_page_file_count = ${files.length};

}  // namespace ondrel::app
`;
  await mkdir(dirname(cpp), { recursive: true });
  await writeIfChanged(cpp, source);
}
