// Relays the content script's questions and reports to Keyfarer through its native-messaging
// host. The origin sent along is the one the browser gives for the tab's top frame, never one
// the page could write; the running program decides whether anything is answered.
"use strict";

const api = globalThis.browser ?? globalThis.chrome;
const HOST = "morvale.keyfarer";
const STEPS = new Set(["username", "password"]);
const EVENTS = new Set(["invalid", "shown-again", "no-form"]);
const MAX_MESSAGE = 300;

// The origin of the sender's document when it is a page's top frame served over HTTP(S).
function topFrameOrigin(sender) {
  if (sender.id !== api.runtime.id || sender.frameId !== 0 || !sender.tab || !sender.url) {
    return null;
  }
  let url;
  try {
    url = new URL(sender.url);
  } catch {
    return null;
  }
  if (url.protocol !== "https:" && url.protocol !== "http:") return null;
  // A page its server sandboxes has an opaque origin, whatever its address says.
  if (sender.origin !== undefined && sender.origin !== url.origin) return null;
  return url.origin;
}

// What the content script sent, in the host's form; null for anything else.
function hostMessage(message, origin) {
  if (message?.type === "ask" && STEPS.has(message.step)) {
    return { type: "ask", step: message.step, origin };
  }
  if (message?.type === "report" && EVENTS.has(message.event)) {
    const text = typeof message.message === "string" ? message.message : "";
    return { type: "report", event: message.event, origin, message: text.slice(0, MAX_MESSAGE) };
  }
  return null;
}

// Nothing from the host (not installed, the program not running, no login waiting) reads as
// no value.
async function relay(message) {
  try {
    const reply = await api.runtime.sendNativeMessage(HOST, message);
    if (message.type === "ask" && reply?.type === "fill" && reply.step === message.step &&
        typeof reply.value === "string") {
      return { value: reply.value };
    }
  } catch {
    // No host, or it ended without an answer.
  }
  return {};
}

// The program learns that the extension is there before the first login.
function hello() {
  relay({ type: "hello" });
}
api.runtime.onStartup.addListener(hello);
api.runtime.onInstalled.addListener(hello);

api.runtime.onMessage.addListener((message, sender, sendResponse) => {
  const origin = topFrameOrigin(sender);
  const forHost = origin && hostMessage(message, origin);
  if (!forHost) {
    return false;
  }
  relay(forHost).then(sendResponse);
  return true;
});
