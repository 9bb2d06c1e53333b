// The built programs under a real Firefox: Debian's firefox-esr, headless, in a fresh profile
// that lets an unsigned add-on in (./firefox-extension, packed into the profile's extensions
// folder). Both programs are registered with tessark-native-host-setup into a temporary home,
// which Firefox reads as ~/.mozilla/native-messaging-hosts. No driver for Firefox ships with
// Debian, so the add-on fetches each call to make from an HTTP server on 127.0.0.1 that this test
// runs, and posts the outcome back. Firefox starts once, and is ended whatever the tests find.
//
// Paths come from the environment: TESSARK_HOST_PATH, TESSARK_SETUP_PATH and, when the extension
// program is built, TESSARK_EXTENSION_PATH; TESSARK_FIREFOX names the browser.

import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  extensionHostName, hostName, hostSnapshotPath, installedCopies, privateDesktop, requiredProgram, stagedFileOf,
  withHostSnapshot,
} from './desktop.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const addonDir = path.join(here, 'firefox-extension');
const setupPath = requiredProgram('TESSARK_SETUP_PATH');
const browserPath = process.env.TESSARK_FIREFOX || '/usr/bin/firefox-esr';

const addonId = JSON.parse(fs.readFileSync(path.join(addonDir, 'manifest.json'), 'utf8'))
  .browser_specific_settings.gecko.id;
// Firefox's limit on one reply from a host, in bytes of JSON.
const replyLimit = 1024 * 1024;

const root = fs.mkdtempSync(path.join(os.tmpdir(), 'tessark-firefox-'));
const { hostPath, extensionProgram } = installedCopies(root, {
  hostPath: requiredProgram('TESSARK_HOST_PATH'),
  extensionProgram: process.env.TESSARK_EXTENSION_PATH ?? '',
});
const home = path.join(root, 'home');
const profileDir = path.join(root, 'profile');
const firefoxLogPath = path.join(root, 'firefox.log');
const savedSnapshotPath = `${hostSnapshotPath}.saved-by-firefox-test`;

fs.mkdirSync(home, { mode: 0o700 });
const { environment, tmpDir, waitForUrl, setupCommand } = privateDesktop(root, { extraEnvironment: { HOME: home } });
const setup = setupCommand(setupPath);

function register(...args) {
  const result = setup('register', '--browser', 'firefox', '--home', home, ...args);
  assert.equal(result.status, 0, result.output);
}

// Presets whose getViewports reply, as the host writes it, is exactly `bytes` long.
function presetsForReplyOf(bytes) {
  const presets = Array.from({ length: 10000 }, (_, index) => ({ name: `Preset ${index}`, width: 1000, height: 800 }));
  const replyLength = () => Buffer.byteLength(JSON.stringify({ ok: true, viewports: presets }));
  presets.at(-1).name += 'x'.repeat(bytes - replyLength());
  assert.equal(replyLength(), bytes);
  return presets;
}

// The add-on's side of the conversation: it long-polls GET /next for a call and answers with
// POST /result/<id>. The first poll says the add-on is running.
const queuedCalls = [];
const pendingResults = new Map();
let waitingPoll = null;
let nextCallId = 1;
let addonStarted;
const addonRunning = new Promise((resolve) => { addonStarted = resolve; });

function handOutCall() {
  if (!waitingPoll || queuedCalls.length === 0) return;
  waitingPoll.writeHead(200, { 'content-type': 'application/json' }).end(JSON.stringify(queuedCalls.shift()));
  waitingPoll = null;
}

const server = http.createServer((request, response) => {
  if (request.method === 'GET' && request.url === '/next') {
    addonStarted();
    waitingPoll = response;
    handOutCall();
    return;
  }
  const result = /^\/result\/(\d+)$/.exec(request.url ?? '');
  if (request.method !== 'POST' || !result) {
    response.writeHead(404).end();
    return;
  }
  const chunks = [];
  request.on('data', (chunk) => chunks.push(chunk));
  request.on('end', () => {
    response.writeHead(204).end();
    pendingResults.get(Number(result[1]))?.(JSON.parse(Buffer.concat(chunks).toString('utf8')));
  });
});

// Has the add-on make one call (see firefox-extension/background.js) and gives back its result.
function addonCall(kind, fields, timeoutMs = 30000) {
  const id = nextCallId++;
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      pendingResults.delete(id);
      reject(new Error(`the add-on did not finish "${kind}" within ${timeoutMs} ms`));
    }, timeoutMs);
    pendingResults.set(id, (outcome) => {
      clearTimeout(timer);
      pendingResults.delete(id);
      if ('error' in outcome) reject(new Error(`the add-on failed: ${outcome.error}`));
      else resolve(outcome.result);
    });
    queuedCalls.push({ id, kind, ...fields });
    handOutCall();
  });
}

const sendNativeMessage = (message, name = hostName) => addonCall('send', { name, message });

// A fresh profile that installs the unsigned add-on found in its extensions folder and keeps
// Firefox off the network: the machine may have none, and nothing here should wait for it.
const preferences = {
  'xpinstall.signatures.required': false,
  'extensions.autoDisableScopes': 0,
  'extensions.enabledScopes': 15,
  'extensions.update.enabled': false,
  'extensions.getAddons.cache.enabled': false,
  'extensions.blocklist.enabled': false,
  'app.update.auto': false,
  'app.update.enabled': false,
  'app.normandy.enabled': false,
  'app.shield.optoutstudies.enabled': false,
  'browser.shell.checkDefaultBrowser': false,
  'browser.startup.homepage_override.mstone': 'ignore',
  'browser.startup.page': 0,
  'browser.aboutwelcome.enabled': false,
  'browser.newtabpage.enabled': false,
  'browser.sessionstore.resume_from_crash': false,
  'browser.tabs.warnOnClose': false,
  'browser.search.update': false,
  'browser.safebrowsing.malware.enabled': false,
  'browser.safebrowsing.phishing.enabled': false,
  'browser.safebrowsing.downloads.enabled': false,
  'browser.safebrowsing.downloads.remote.enabled': false,
  'browser.safebrowsing.blockedURIs.enabled': false,
  'browser.safebrowsing.provider.mozilla.updateURL': '',
  'browser.safebrowsing.provider.google4.updateURL': '',
  'browser.crashReports.unsubmittedCheck.autoSubmit2': false,
  'datareporting.policy.dataSubmissionEnabled': false,
  'datareporting.healthreport.uploadEnabled': false,
  'toolkit.telemetry.enabled': false,
  'toolkit.telemetry.unified': false,
  'toolkit.telemetry.archive.enabled': false,
  'toolkit.telemetry.server': '',
  'toolkit.startup.max_resumed_crashes': -1,
  'network.captive-portal-service.enabled': false,
  'network.connectivity-service.enabled': false,
  'network.dns.disablePrefetch': true,
  'network.prefetch-next': false,
  'network.proxy.type': 0,
  'services.settings.server': 'http://127.0.0.1:9/',
  'geo.provider.network.url': '',
  'media.gmp-manager.updateEnabled': false,
};

function writeProfile(serverUrl) {
  fs.mkdirSync(path.join(profileDir, 'extensions'), { recursive: true });
  fs.writeFileSync(path.join(profileDir, 'user.js'), Object.entries(preferences)
    .map(([name, value]) => `user_pref(${JSON.stringify(name)}, ${JSON.stringify(value)});\n`).join(''));
  const staging = path.join(root, 'addon');
  fs.cpSync(addonDir, staging, { recursive: true });
  fs.writeFileSync(path.join(staging, 'server.js'), `const testServer = ${JSON.stringify(serverUrl)};\n`);
  const packed = spawnSync('zip', ['-q', '-r', '-X', path.join(profileDir, 'extensions', `${addonId}.xpi`), '.'],
    { cwd: staging, encoding: 'utf8' });
  assert.equal(packed.status, 0, `zip failed: ${packed.stderr ?? packed.error}`);
}

let firefox;
let firefoxExited;

function startFirefox() {
  const log = fs.openSync(firefoxLogPath, 'w');
  firefox = spawn(browserPath, ['-headless', '-no-remote', '-profile', profileDir, 'about:blank'], {
    env: { ...environment, MOZ_HEADLESS: '1', MOZ_CRASHREPORTER_DISABLE: '1', MOZ_DISABLE_AUTO_SAFE_MODE: '1' },
    stdio: ['ignore', log, log],
  });
  fs.closeSync(log);
  firefoxExited = new Promise((resolve) => firefox.once('exit', resolve));
}

async function endFirefox() {
  if (!firefox || firefox.exitCode !== null || firefox.signalCode !== null) return;
  firefox.kill('SIGTERM');
  const killer = setTimeout(() => firefox.kill('SIGKILL'), 10000);
  await firefoxExited;
  clearTimeout(killer);
}

// A test run that ends before after() runs (a crash, ctest's timeout, Ctrl-C) must still not
// leave Firefox behind.
process.on('exit', () => { if (firefox && firefox.exitCode === null) firefox.kill('SIGKILL'); });
for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => process.exit(1));

before(async () => {
  if (fs.existsSync(hostSnapshotPath)) fs.renameSync(hostSnapshotPath, savedSnapshotPath);

  register('--extension-id', addonId, '--host-path', hostPath);
  if (fs.existsSync(extensionProgram)) {
    register('--name', extensionHostName, '--extension-id', addonId, '--host-path', extensionProgram);
  }

  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  writeProfile(`http://127.0.0.1:${server.address().port}`);
  startFirefox();
  const startupTimeoutMs = 60000;
  let timer;
  const started = await Promise.race([
    addonRunning.then(() => 'running'),
    firefoxExited.then((code) => `Firefox exited (${code}) before the add-on ran`),
    new Promise((resolve) => { timer = setTimeout(resolve, startupTimeoutMs, `the add-on did not run within ${startupTimeoutMs} ms`); }),
  ]);
  clearTimeout(timer);
  assert.equal(started, 'running', `${started}; Firefox's output:\n${fs.readFileSync(firefoxLogPath, 'utf8')}`);
});

after(async () => {
  await endFirefox();
  waitingPoll?.end();
  server.closeAllConnections?.();
  server.close();
  fs.rmSync(hostSnapshotPath, { force: true });
  if (fs.existsSync(savedSnapshotPath)) fs.renameSync(savedSnapshotPath, hostSnapshotPath);
  fs.rmSync(root, { recursive: true, force: true });
});

test('register writes the manifest where Firefox reads it, and doctor finds it healthy', () => {
  const manifest = JSON.parse(fs.readFileSync(path.join(home, '.mozilla/native-messaging-hosts', `${hostName}.json`), 'utf8'));
  assert.deepEqual(manifest.allowed_extensions, [addonId]);
  const report = setup('doctor', '--browser', 'firefox', '--home', home, '--extension-id', addonId);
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

test('a capture reaches the registered handler with the staged DOM intact', async () => {
  const html = '<!doctype html>\n<h1 class="hero">Pricing — café ✓ 𝄞</h1>\t\\ "quoted" </script>\u0000';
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
  // The pause outlasts the time Firefox gives a one-shot host before ending it.
  const replies = await addonCall('port', { name: extensionHostName, messages, pauseMs: 4000 });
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

test('Firefox refuses a host whose manifest does not let the add-on in, as if it had none', async () => {
  const otherName = 'com.zentravik.tessark.other_addon';
  register('--name', otherName, '--extension-id', 'other@zentravik.example', '--host-path', hostPath);
  for (const name of [otherName, 'com.zentravik.tessark.unregistered']) {
    assert.deepEqual(await sendNativeMessage({ action: 'getViewports' }, name),
      { refused: `No such native application ${name}` });
  }
});

test('Firefox takes a reply of exactly 1 MiB; a snapshot one byte larger is left out', async () => {
  // Firefox refuses a reply of 1,048,577 bytes ("exceeds the limit of 1048576 bytes") and stops
  // reading, so the host answers as if there were no snapshot rather than send it.
  for (const bytes of [replyLimit, replyLimit + 1]) {
    const presets = presetsForReplyOf(bytes);
    await withHostSnapshot(presets, async () => {
      const expected = bytes <= replyLimit ? { ok: true, viewports: presets } : { ok: true };
      assert.deepEqual(await sendNativeMessage({ action: 'getViewports' }), expected);
    });
  }
});
