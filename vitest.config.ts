import { defineConfig } from 'vitest/config';

// The page's tests: unit tests of its logic in Node, and its views in Debian's Chromium.
export default defineConfig({
  esbuild: { jsx: 'automatic', jsxImportSource: 'preact' },
  test: {
    include: ['tests/page/**/*.test.ts'],
    environment: 'node',
    testTimeout: 120_000,
    hookTimeout: 120_000,
    // One browser at a time: the machine's cores are shared with the C++ tests.
    fileParallelism: false,
  },
});
