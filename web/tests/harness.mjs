// Starts `fennow serve` and Debian's chromium for the browser tests and the benchmark.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';

// The program under test: FENNOW from CTest, else the release build.
export const fennowPath = process.env.FENNOW ?? new URL('../../build/release/cli/fennow', import.meta.url).pathname;
export const chromiumPath = process.env.CHROMIUM ?? '/usr/bin/chromium';

// Runs `fennow serve` on a free port; resolves once it prints its address.
export function startServer(extraArgs = []) {
  const child = spawn(fennowPath, ['serve', '--port', '0', ...extraArgs], { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`fennow serve printed no address: ${output}`)), 10000);
    const read = (chunk) => {
      output += chunk;
      const found = output.match(/http:\/\/\S+\//);
      if (found) {
        clearTimeout(timer);
        resolve({
          url: found[0],
          child,
          output: () => output,
          // Ctrl-C (or another signal): resolves with the exit code and signal.
          stop: (signal = 'SIGINT') => {
            child.kill(signal);
            return exited;
          },
        });
      }
    };
    child.stdout.on('data', read);
    child.stderr.on('data', (chunk) => { output += chunk; });
    child.on('error', (error) => { clearTimeout(timer); reject(error); });
    exited.then(({ code }) => { clearTimeout(timer); reject(new Error(`fennow serve ended (${code}): ${output}`)); });
  });
}

// Headless chromium with a fresh profile and nothing that reaches the network by itself.
export async function launchBrowser() {
  const profile = mkdtempSync(join(tmpdir(), 'fennow-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
    // Containers often give /dev/shm only a few megabytes, too little for chromium's shared memory.
    '--disable-dev-shm-usage',
  ];
  // Chromium's sandbox cannot start as root (CI containers).
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromiumPath, headless: true, args });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// Waits until the explorer has drawn more than `draws` times; resolves with its record.
export async function waitForDraw(page, draws, timeout = 60000) {
  await page.waitForFunction(
    (n) => window.fennowExplorer && (window.fennowExplorer.draws > n || window.fennowExplorer.error),
    { timeout, polling: 'raf' }, draws);
  return page.evaluate(() => window.fennowExplorer);
}
