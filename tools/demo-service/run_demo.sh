#!/bin/sh
# run_demo.sh DEMO EXTENSION: the program in the folder DEMO (with its demo account) beside the
# demo service, and Chromium with the Keyfarer extension as the default browser of this run,
# its native-messaging host the folder's loginhost.exe. The browser starts after the program,
# so that the extension tells the program it is there: Connect then opens the demo service's
# token-protected login page, and the extension logs in. Everything the run keeps, the
# browser's profile and the program's settings included, stays in DEMO.
set -eu
demo=$(cd "$1" && pwd)
extension=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
id=$(python3 "$extension/extension_id.py" "$extension/manifest.json")

mkdir -p "$demo/browser/NativeMessagingHosts" "$demo/desktop/config" \
    "$demo/desktop/data/applications"
cat > "$demo/browser/NativeMessagingHosts/morvale.keyfarer.json" <<JSON
{"name": "morvale.keyfarer", "description": "Keyfarer demo", "path": "$demo/loginhost.exe",
 "type": "stdio", "allowed_origins": ["chrome-extension://$id/"]}
JSON
sandbox=""
[ "$(id -u)" = 0 ] && sandbox="--no-sandbox"
cat > "$demo/desktop/browser.sh" <<SH
#!/bin/sh
exec /usr/lib/chromium/chromium $sandbox --no-first-run --no-default-browser-check \
    --user-data-dir="$demo/browser" --load-extension="$extension" \
    --disable-extensions-except="$extension" "\$@"
SH
chmod 700 "$demo/desktop/browser.sh"
printf '[Desktop Entry]\nType=Application\nName=Demo browser\nExec=%s %%u\nMimeType=%s\n' \
    "$demo/desktop/browser.sh" "text/html;x-scheme-handler/http;x-scheme-handler/https;" \
    > "$demo/desktop/data/applications/kf-demo-browser.desktop"
printf '[Default Applications]\n%s\n%s\n%s\n' "text/html=kf-demo-browser.desktop" \
    "x-scheme-handler/http=kf-demo-browser.desktop" \
    "x-scheme-handler/https=kf-demo-browser.desktop" > "$demo/desktop/config/mimeapps.list"

export XDG_CONFIG_HOME="$demo/desktop/config" XDG_DATA_HOME="$demo/desktop/data"
export XDG_DATA_DIRS="$demo/desktop/data:/usr/share" BROWSER="$demo/desktop/browser.sh"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION

python3 "$here/demo_service.py" --port 8787 &
service=$!
"$demo/keyfarer.exe" &
program=$!
trap 'kill $service 2>/dev/null; [ -z "${browser:-}" ] || kill $browser 2>/dev/null; true' EXIT
sleep 1
"$demo/desktop/browser.sh" http://127.0.0.1:8787/plain &
browser=$!
wait $program
