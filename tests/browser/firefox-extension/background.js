// Firefox has no driver here, so the add-on drives itself: it asks the test's HTTP server (whose
// address the test writes into server.js before packing the add-on) for the next call to make,
// makes it, and posts the outcome back, until the browser is ended.

// One message through a one-shot host run. A refusal comes back as {refused: message} so the
// test can look at it.
async function send({ name, message }) {
  try {
    return await browser.runtime.sendNativeMessage(name, message);
  } catch (error) {
    return { refused: error.message };
  }
}

// Several messages on one connectNative port, then a pause longer than a one-shot host is given
// and one more message, to show the port is still open.
async function port({ name, messages, pauseMs }) {
  const port = browser.runtime.connectNative(name);
  const received = [];
  let disconnected = null;
  port.onDisconnect.addListener((closed) => { disconnected = closed.error?.message ?? 'closed'; });
  port.onMessage.addListener((message) => received.push(message));
  const waitFor = async (count) => {
    const deadline = Date.now() + 15000;
    while (received.length < count && disconnected === null && Date.now() < deadline) {
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  };
  for (const message of messages) port.postMessage(message);
  await waitFor(messages.length);
  await new Promise((resolve) => setTimeout(resolve, pauseMs));
  port.postMessage(messages[0]);
  await waitFor(messages.length + 1);
  port.disconnect();
  return { received, disconnected };
}

const calls = { send, port };

async function serve() {
  for (;;) {
    let call;
    try {
      call = await (await fetch(`${testServer}/next`)).json();
    } catch {
      await new Promise((resolve) => setTimeout(resolve, 200)); // the test is between calls or gone
      continue;
    }
    let outcome;
    try {
      outcome = { result: await calls[call.kind](call) };
    } catch (error) {
      outcome = { error: String(error) };
    }
    await fetch(`${testServer}/result/${call.id}`, { method: 'POST', body: JSON.stringify(outcome) });
  }
}

serve();
