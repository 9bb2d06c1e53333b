// The built programs under a real browser: Debian's Chromium, headless, loads the unpacked test
// extension in ./extension and reaches the native host (one message per run, sendNativeMessage)
// and the extension program (a long-lived port, connectNative) from its service worker. Both are
// registered with tessark-native-host-setup itself, into the profile's NativeMessagingHosts
// folder, where Chromium looks when started with --user-data-dir.
//
// Paths come from the environment: TESSARK_HOST_PATH, TESSARK_SETUP_PATH and, when the extension
// program is built, TESSARK_EXTENSION_PATH; TESSARK_CHROMIUM names the browser.

import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import {
  extensionHostName, hostName, hostSnapshotPath, installedCopies, privateDesktop, requiredProgram, stagedFileOf,
  withHostSnapshot,
} from './desktop.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const extensionDir = path.join(here, 'extension');
const setupPath = requiredProgram('TESSARK_SETUP_PATH');
const browserPath = process.env.TESSARK_CHROMIUM || '/usr/bin/chromium';

// The handler waits this long before recording a URL that names slow.example: longer than
// Chromium's two seconds between closing a one-shot host's input and killing it.
const slowHandlerSeconds = 5;

// Chromium derives an unpacked extension's id from the manifest's "key": the first 32 hex digits
// of the SHA-256 of the DER public key, each digit 0-f written as a letter a-p.
function extensionIdOf(manifestPath) {
  const { key } = JSON.parse(fs.readFileSync(manifestPath, 'utf8'));
  const digest = crypto.createHash('sha256').update(Buffer.from(key, 'base64')).digest('hex');
  return [...digest.slice(0, 32)].map((digit) => String.fromCharCode(97 + parseInt(digit, 16))).join('');
}

const extensionId = extensionIdOf(path.join(extensionDir, 'manifest.json'));

const root = fs.mkdtempSync(path.join(os.tmpdir(), 'tessark-browser-'));
const { hostPath, extensionProgram } = installedCopies(root, {
  hostPath: requiredProgram('TESSARK_HOST_PATH'),
  extensionProgram: process.env.TESSARK_EXTENSION_PATH ?? '',
});
const profileDir = path.join(root, 'profile');
const manifestDir = path.join(profileDir, 'NativeMessagingHosts');
const savedSnapshotPath = `${hostSnapshotPath}.saved-by-browser-test`;

// The handler's delay makes slow.example the stand-in for an application that starts slowly.
const { environment, tmpDir, receivedUrls, waitForUrl, setupCommand } = privateDesktop(root, {
  handlerPrelude: `case "$1" in *slow.example*) sleep ${slowHandlerSeconds} ;; esac\n`,
});
const setup = setupCommand(setupPath);

let context;
let worker;

// One message through a one-shot host run, as an extension sends it. A refusal comes back as
// {refused: message} so the tests can look at it.
function sendNativeMessage(message, name = hostName) {
  return worker.evaluate(async ({ name, message }) => {
    try {
      return await chrome.runtime.sendNativeMessage(name, message);
    } catch (error) {
      return { refused: error.message };
    }
  }, { name, message });
}

before(async () => {
  if (fs.existsSync(hostSnapshotPath)) fs.renameSync(hostSnapshotPath, savedSnapshotPath);

  const registered = setup('register', '--browser', 'chromium', '--manifest-dir', manifestDir,
    '--extension-id', extensionId, '--host-path', hostPath);
  assert.equal(registered.status, 0, registered.output);
  if (fs.existsSync(extensionProgram)) {
    const second = setup('register', '--browser', 'chromium', '--manifest-dir', manifestDir,
      '--name', extensionHostName, '--extension-id', extensionId, '--host-path', extensionProgram);
    assert.equal(second.status, 0, second.output);
  }

  context = await chromium.launchPersistentContext(profileDir, {
    executablePath: browserPath,
    headless: true,
    env: environment,
    // Playwright starts Chromium with --disable-extensions unless told not to.
    ignoreDefaultArgs: ['--disable-extensions'],
    args: [
      `--load-extension=${extensionDir}`,
      `--disable-extensions-except=${extensionDir}`,
      '--no-sandbox', // needed when running as root, as CI does
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
  worker = context.serviceWorkers().find((candidate) => candidate.url().includes(extensionId)) ??
    await context.waitForEvent('serviceworker', { timeout: 30000 });
});

after(async () => {
  await context?.close();
  fs.rmSync(hostSnapshotPath, { force: true });
  if (fs.existsSync(savedSnapshotPath)) fs.renameSync(savedSnapshotPath, hostSnapshotPath);
  fs.rmSync(root, { recursive: true, force: true });
});

test('the extension has the id its manifest key gives', () => {
  assert.equal(new URL(worker.url()).host, extensionId);
});

test('doctor finds the registration healthy, with the browser\'s view of the scheme handler', () => {
  const report = setup('doctor', '--browser', 'chromium', '--manifest-dir', manifestDir,
    '--extension-id', extensionId);
  assert.equal(report.status, 0, report.output);
  assert.match(report.output, /tessark:\/\/ URLs open with tessark-recorder\.desktop/);
});

test('getViewports without a snapshot answers ok alone', async () => {
  fs.rmSync(hostSnapshotPath, { force: true });
  assert.deepEqual(await sendNativeMessage({ action: 'getViewports' }), { ok: true });
});

test('getViewports passes the snapshot\'s presets on', async () => {
  const presets = [{ name: 'Desktop', width: 1440, height: 900 }, { name: 'Max phone', width: 430, height: 932 }];
  await withHostSnapshot(presets, async () => {
    assert.deepEqual(await sendNativeMessage({ action: 'getViewports' }), { ok: true, viewports: presets });
  });
});

test('a snapshot too large for a reply the browser accepts (1 MiB) is left out, not sent', async () => {
  const presets = Array.from({ length: 20000 }, (_, index) => ({ name: `Preset number ${index}`, width: 1000, height: 800 }));
  assert.ok(JSON.stringify(presets).length > 1024 * 1024);
  await withHostSnapshot(presets, async () => {
    // Sent whole, it would make Chromium drop the reply as "Error when communicating with the
    // native messaging host.", so the host answers as if there were no snapshot.
    assert.deepEqual(await sendNativeMessage({ action: 'getViewports' }), { ok: true });
  });
});

test('an unknown action is answered with an error', async () => {
  assert.deepEqual(await sendNativeMessage({ action: 'reload' }), { ok: false, error: 'unknown action: reload' });
});

test('a capture reaches the registered handler with the staged DOM beside it', async () => {
  const html = '<!doctype html>\n<h1 class="hero">Pricing — café ✓</h1>\t\\ "quoted" </script>';
  const reply = await sendNativeMessage({
    action: 'capture', url: 'https://example.com/pricing?plan=pro', title: 'Pricing', fullPage: true,
    scrollY: 120, viewports: [{ name: 'Desktop', width: 1440, height: 900 }], html,
  });
  assert.deepEqual(reply, { ok: true });
  const url = await waitForUrl('example.com/pricing', 10000);
  assert.ok(url, 'the handler received no URL');
  assert.match(url, /^tessark:\/\/capture\?url=https:\/\/example\.com\/pricing\?plan%3Dpro&title=Pricing&fullPage=1&scrollY=120&viewports=Desktopx1440x900&htmlFile=/);
  const staged = stagedFileOf(url);
  assert.equal(path.dirname(staged), path.join(tmpDir, 'tessark-chrome'));
  assert.deepEqual(fs.readFileSync(staged), Buffer.from(html, 'utf8'));
});

test('the application the host launched outlives the host and the browser\'s clean-up of it', async () => {
  const started = Date.now();
  assert.deepEqual(await sendNativeMessage({ action: 'capture', url: 'https://slow.example/' }), { ok: true });
  assert.ok(Date.now() - started < slowHandlerSeconds * 1000, 'the host waited for the application');
  assert.equal(receivedUrls().find((url) => url.includes('slow.example')), undefined);
  const url = await waitForUrl('slow.example', (slowHandlerSeconds + 10) * 1000);
  assert.equal(url, 'tessark://capture?url=https://slow.example/');
});

test('a capture with several MiB of DOM stages it whole', async () => {
  const unit = '<p data-n="1">Tessark — café ✓ 𝄞</p>\n';
  const count = 150000; // about 6.5 MiB of UTF-8
  const reply = await worker.evaluate(async ({ name, unit, count }) => {
    const html = unit.repeat(count);
    return chrome.runtime.sendNativeMessage(name, { action: 'capture', url: 'https://large.example/', html });
  }, { name: hostName, unit, count });
  assert.deepEqual(reply, { ok: true });
  const url = await waitForUrl('large.example', 20000);
  assert.ok(url, 'the handler received no URL');
  const staged = fs.readFileSync(stagedFileOf(url));
  const expected = Buffer.from(unit.repeat(count), 'utf8');
  assert.equal(staged.length, expected.length);
  assert.ok(staged.equals(expected), 'the staged DOM differs from what the page sent');
});

test('the extension program answers several messages on one port, in order', async (t) => {
  if (!fs.existsSync(extensionProgram)) {
    t.skip(`TessarkExtension is not built (TESSARK_EXTENSION_PATH="${extensionProgram}")`);
    return;
  }
  const presets = [{ name: 'Tablet', width: 1180, height: 820 }];
  fs.writeFileSync(path.join(tmpDir, 'com.zentravik.tessark-viewports.json'), JSON.stringify(presets));
  const messages = [
    { action: 'getViewports' },
    { action: 'reload' },
    { action: 'capture', url: 'https://port.example/', html: '<p>through the port</p>' },
    { action: 'getViewports' },
  ];
  // The port must still be open after a pause longer than a one-shot host is given.
  const replies = await worker.evaluate(async ({ name, messages }) => {
    const port = chrome.runtime.connectNative(name);
    const received = [];
    let disconnected = null;
    port.onDisconnect.addListener(() => { disconnected = chrome.runtime.lastError?.message ?? 'closed'; });
    const waitFor = async (count) => {
      const deadline = Date.now() + 15000;
      while (received.length < count && disconnected === null && Date.now() < deadline) {
        await new Promise((resolve) => setTimeout(resolve, 20));
      }
    };
    port.onMessage.addListener((message) => received.push(message));
    for (const message of messages) port.postMessage(message);
    await waitFor(messages.length);
    await new Promise((resolve) => setTimeout(resolve, 3000));
    port.postMessage(messages[0]);
    await waitFor(messages.length + 1);
    port.disconnect();
    return { received, disconnected };
  }, { name: extensionHostName, messages });
  const withPresets = { ok: true, viewports: presets };
  assert.deepEqual(replies, {
    received: [withPresets, { ok: true }, { ok: true }, withPresets, withPresets],
    disconnected: null,
  });
  const url = await waitForUrl('port.example', 10000);
  assert.ok(url, 'the handler received no URL');
  const staged = stagedFileOf(url);
  assert.equal(path.dirname(staged), path.join(tmpDir, 'tessark-capture'));
  assert.equal(fs.readFileSync(staged, 'utf8'), '<p>through the port</p>');
});
