// What the browser tests share besides the browser: the built programs, the host's fixed
// snapshot path, and a private desktop whose tessark:// handler records every URL it is given.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

export const hostName = 'com.zentravik.tessark';
export const extensionHostName = 'com.zentravik.tessark.extension';
export const hostSnapshotPath = '/tmp/com.zentravik.tessark-viewports.json';

export function requiredProgram(variable) {
  const value = process.env[variable];
  assert.ok(value && fs.existsSync(value), `${variable} must name a built program (got "${value ?? ''}")`);
  return value;
}

// Copies of the built programs in the installed layout (bin/, libexec/tessark/) under `root`.
// Run as root, the setup tool's doctor and the host start only programs that root alone can
// change, and the build tree may sit anywhere (a user's home, say); `root`, made by mkdtemp, is
// private to whoever runs the tests wherever the checkout is.
export function installedCopies(root, { hostPath, extensionProgram }) {
  const bin = path.join(root, 'programs', 'bin');
  const libexec = path.join(root, 'programs', 'libexec', 'tessark');
  fs.mkdirSync(bin, { recursive: true, mode: 0o755 });
  fs.mkdirSync(libexec, { recursive: true, mode: 0o755 });
  const copy = (from, to) => {
    fs.copyFileSync(from, to);
    fs.chmodSync(to, 0o755);
    return to;
  };
  const launcher = path.join(path.dirname(hostPath), '..', 'libexec', 'tessark', 'tessark-url-launcher');
  if (fs.existsSync(launcher)) copy(launcher, path.join(libexec, 'tessark-url-launcher'));
  return {
    hostPath: copy(hostPath, path.join(bin, 'TessarkNativeHost')),
    extensionProgram: fs.existsSync(extensionProgram)
      ? copy(extensionProgram, path.join(bin, 'TessarkExtension')) : '',
  };
}

// Runs `body` with the host's snapshot holding `presets`, and removes the snapshot afterwards
// whatever `body` found.
export async function withHostSnapshot(presets, body) {
  fs.writeFileSync(hostSnapshotPath, JSON.stringify(presets));
  try {
    return await body();
  } finally {
    fs.rmSync(hostSnapshotPath, { force: true });
  }
}

// The staged DOM file a capture URL points at, if any.
export function stagedFileOf(url) {
  const match = /[?&]htmlFile=([^&]+)/.exec(url);
  return match ? decodeURIComponent(match[1]) : undefined;
}

// A tessark:// handler registered the way the desktop registers one, in private XDG folders under
// `root` that the browser passes on to the hosts it starts. `handlerPrelude` is shell the handler
// runs before it records the URL ("$1"); `extraEnvironment` is added to the environment.
export function privateDesktop(root, { handlerPrelude = '', extraEnvironment = {} } = {}) {
  for (const dir of ['data/applications', 'config', 'system-data', 'runtime', 'tmp']) {
    fs.mkdirSync(path.join(root, dir), { recursive: true, mode: 0o700 });
  }
  const tmpDir = path.join(root, 'tmp');
  const receivedPath = path.join(root, 'received-urls');
  const handler = path.join(root, 'recorder.sh');
  fs.writeFileSync(handler, `#!/bin/sh\n${handlerPrelude}printf '%s\\n' "$1" >> '${receivedPath}'\n`, { mode: 0o755 });
  fs.writeFileSync(path.join(root, 'data/applications/tessark-recorder.desktop'),
    `[Desktop Entry]\nType=Application\nName=Tessark recorder\nExec=${handler} %u\n` +
    'MimeType=x-scheme-handler/tessark;\nNoDisplay=true\n');
  fs.writeFileSync(path.join(root, 'config/mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/tessark=tessark-recorder.desktop\n');
  const environment = {
    ...process.env,
    XDG_DATA_HOME: path.join(root, 'data'),
    XDG_CONFIG_HOME: path.join(root, 'config'),
    XDG_DATA_DIRS: path.join(root, 'system-data'),
    XDG_CONFIG_DIRS: path.join(root, 'system-data'),
    XDG_RUNTIME_DIR: path.join(root, 'runtime'),
    TMPDIR: tmpDir,
    DBUS_SESSION_BUS_ADDRESS: 'disabled:',
    GIO_USE_VFS: 'local',
    ...extraEnvironment,
  };
  delete environment.XDG_CURRENT_DESKTOP;

  const receivedUrls = () =>
    fs.existsSync(receivedPath) ? fs.readFileSync(receivedPath, 'utf8').split('\n').filter(Boolean) : [];
  // The first URL received that contains `marker`, waiting up to `timeoutMs` for it.
  const waitForUrl = async (marker, timeoutMs) => {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const url = receivedUrls().find((candidate) => candidate.includes(marker));
      if (url || Date.now() > deadline) return url;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  };
  // tessark-native-host-setup run in this desktop: its exit status and all it printed.
  const setupCommand = (setupPath) => (...args) => {
    const result = spawnSync(setupPath, args, { env: environment, encoding: 'utf8' });
    return { status: result.status, output: `${result.stdout}${result.stderr}` };
  };
  return { environment, tmpDir, receivedUrls, waitForUrl, setupCommand };
}
