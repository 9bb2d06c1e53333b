// The browser test evaluates its calls to chrome.runtime.sendNativeMessage and connectNative in
// this service worker, so the worker needs no code of its own.
