// Fills the account that Keyfarer hands over into the page's own login form and submits it
// the way the person would. It asks only once a login field is on the page, each step (user
// name, password) once per page, and submits only what it filled.
"use strict";

(() => {
  const api = globalThis.browser ?? globalThis.chrome;
  // How long a page is looked at for a login form built or shown after it loaded, and how
  // often until one shows: a page without one costs a look at its input elements now and then,
  // and nothing for the changes it makes.
  const WATCH_MS = 15000;
  const LOOK_MS = 250;
  // How long a form may stay after its password was submitted before it counts as shown again.
  const SETTLE_MS = 4000;
  const TEXT_TYPES = new Set(["text", "email", "tel"]);
  const USER_NAMES = /user|login|email|account|ident/i;

  const inputs = document.getElementsByTagName("input");
  const asked = new Set();
  let observer = null;
  let lookTimer = 0;
  let watchTimer = 0;
  let scanQueued = false;
  let busy = false;
  let finished = false;

  function shown(input) {
    return !input.disabled && input.getClientRects().length > 0 &&
        getComputedStyle(input).visibility !== "hidden";
  }

  function isText(input) {
    return TEXT_TYPES.has(input.type) && !input.readOnly && shown(input);
  }

  function looksLikeUserName(input) {
    const autocomplete = input.autocomplete.toLowerCase();
    return autocomplete.includes("username") || autocomplete.includes("email") ||
        input.type === "email" || USER_NAMES.test(input.name) || USER_NAMES.test(input.id);
  }

  // The user-name field that goes with a password field: the last text field before it in its
  // form (or page).
  function userFieldBefore(password) {
    const scope = password.form ?? document;
    let found = null;
    for (const input of scope.querySelectorAll("input")) {
      if (input === password) {
        break;
      }
      if (isText(input)) {
        found = input;
      }
    }
    return found;
  }

  // The login fields shown now: { user, password }, either may be null; null when neither.
  function loginFields() {
    if (inputs.length === 0) {
      return null;
    }
    const password = [...inputs].find((input) => input.type === "password" && shown(input));
    if (password) {
      return { user: userFieldBefore(password), password };
    }
    const user = [...inputs].find((input) => isText(input) && looksLikeUserName(input));
    return user ? { user, password: null } : null;
  }

  async function ask(step) {
    try {
      const reply = await api.runtime.sendMessage({ type: "ask", step });
      return typeof reply?.value === "string" ? reply.value : null;
    } catch {
      return null;
    }
  }

  function report(event, message = "") {
    api.runtime.sendMessage({ type: "report", event, message }).catch(() => {});
  }

  // Sets the value as typing would: script-driven forms keep what their input and change
  // handlers see, not the element's value.
  function fill(input, value) {
    input.focus();
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, value);
    input.dispatchEvent(new InputEvent("input", { bubbles: true, inputType: "insertText", data: value }));
    input.dispatchEvent(new Event("change", { bubbles: true }));
  }

  function isSubmitter(element) {
    return (element instanceof HTMLButtonElement && element.type === "submit") ||
        (element instanceof HTMLInputElement && (element.type === "submit" || element.type === "image"));
  }

  // The page's own submit, with its handlers and its validation: a form the page's validation
  // would refuse is reported, not sent.
  function submit(field) {
    const form = field.form;
    if (!form) {
      const scope = field.closest("div, section, main, body") ?? document.body;
      // A button that submits comes before one that may only show the password or go back.
      const button = scope.querySelector("button[type=submit], button:not([type]), input[type=submit]") ??
          scope.querySelector("button");
      button?.click();
      return Boolean(button);
    }
    if (!form.noValidate && !form.checkValidity()) {
      const refused = [...form.elements].find((element) => element.willValidate && !element.checkValidity());
      report("invalid", refused?.validationMessage ?? "");
      form.reportValidity();
      return false;
    }
    form.requestSubmit([...form.elements].find(isSubmitter));
    return true;
  }

  function stop() {
    finished = true;
    observer?.disconnect();
    clearInterval(lookTimer);
    clearTimeout(watchTimer);
  }

  // A page with a login form is watched for every change, so that a field it shows next (the
  // password after the user name) is filled at once.
  function watchChanges() {
    if (observer) {
      return;
    }
    clearInterval(lookTimer);
    observer = new MutationObserver(queueScan);
    observer.observe(document.documentElement, {
      childList: true,
      subtree: true,
      attributes: true,
      attributeFilter: ["type", "style", "class", "hidden", "disabled"],
    });
  }

  function watchUntil(ms, onEnd) {
    clearTimeout(watchTimer);
    watchTimer = setTimeout(() => {
      onEnd();
      stop();
    }, ms);
  }

  async function scan() {
    scanQueued = false;
    if (busy || finished) {
      return;
    }
    const fields = loginFields();
    if (fields) {
      watchChanges();
    }
    const steps = [];
    if (fields?.user && !asked.has("username")) {
      steps.push("username");
    }
    if (fields?.password && !asked.has("password")) {
      steps.push("password");
    }
    if (steps.length === 0) {
      return;
    }
    busy = true;
    steps.forEach((step) => asked.add(step));
    const values = await Promise.all(steps.map(ask));
    busy = false;
    const value = (step) => values[steps.indexOf(step)] ?? null;
    const user = value("username");
    const password = value("password");
    // With a password field shown, nothing is sent without its password.
    if (password === null && (fields.password || user === null)) {
      if (user === null && password === null) {
        stop();
      }
      return;
    }
    if (user !== null && fields.user.isConnected) {
      fill(fields.user, user);
    }
    if (password !== null && fields.password.isConnected) {
      fill(fields.password, password);
    }
    if (!submit(fields.password ?? fields.user)) {
      stop();
    } else if (password !== null) {
      // A page that is still here showing a password field did not take the login.
      watchUntil(SETTLE_MS, () => {
        if (loginFields()?.password) {
          report("shown-again");
        }
      });
    } else {
      // User name first: the password field comes next, on this page or the next one.
      watchUntil(WATCH_MS, () => report("no-form"));
    }
  }

  function queueScan() {
    if (!scanQueued && !finished) {
      scanQueued = true;
      setTimeout(scan, 50);
    }
  }

  lookTimer = setInterval(scan, LOOK_MS);
  watchTimer = setTimeout(stop, WATCH_MS);
  scan();
})();
