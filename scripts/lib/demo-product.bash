# The product as a user meets it (sourced by scripts/demo, on an X display):
# installed silently into a fresh machine root with the one-file set-up
# program, the desktop started as the logon entry starts it and driven
# through real input (xdotool) and the simulated machine, each step checked
# from the product (the window, the engine's answers) and screenshotted under
# $screens, then removed with the uninstall entry's program.
#
# Needs from scripts/demo: bin, work, python, step, fail, warden_why, peer_control,
# ccmp_control, cap_control, server_port, web_port, cap_port, chat_port,
# chat_dir, internet_port, demo_password, pids (the processes it started).

product_root=$work/product-root
product_config=$work/product-config
screens=${screens:-$PWD/build/demo/screens}
program_folder="$product_root/c/Program Files/Zuvo"
uninstall_key='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Zuvo'
app_key='HKLM\Software\Telvora\Zuvo'
home_ap=02:00:00:00:02:01
home_sibling=02:00:00:00:02:02
adapter='{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}'
shots=()
# The display: DISPLAY when one answers there (a person sees the windows),
# else a private one (display_start: scripts/with-display, Xvfb and a window
# manager) that the demo's clean-up ends. Without a display no product step
# can run: each says so.
product_steps=(install "desktop start" "join wpa2" internet login "users page" chat technician roam "out of range"
               "several users" "desktop wispr" uninstall)
demo_private_display=no
if [ -n "${DISPLAY:-}" ] && xdpyinfo > /dev/null 2>&1; then
  step "display" "the product's windows show on the display $DISPLAY"
elif display_start "$work"; then
  demo_private_display=yes
  step "display" "a private display $DISPLAY (scripts/with-display: Xvfb and openbox), ended with the demo"
else
  fail "display" "$display_why"
  for s in "${product_steps[@]}"; do skip "$s" "no X display to show the product on (step display)"; done
  return 0
fi
rm -rf "$screens" "$product_root" "$product_config"
mkdir -p "$screens" "$product_root/machine" "$product_config" "$work/product-run"

# Run as root, the demo shares the product's root with two members of a group
# of its own (as docs/machine-root.md describes a shared root), who each run
# a desktop beside root's in step "several users".
demo_group=
demo_members=()
members_why="the demo runs as an ordinary user: the root's second user is a member account that only root can make (run scripts/demo as root for this step)"
if [ "$(id -u)" = 0 ] && ! { command -v useradd > /dev/null && command -v setpriv > /dev/null; }; then
  members_why="useradd or setpriv is missing: the root's second user cannot be made"
elif [ "$(id -u)" = 0 ]; then
  members_why="the demo's group and its two member accounts could not be made (groupadd, useradd)"
  demo_group=zuvodemo$$
  if groupadd "$demo_group" 2> /dev/null &&
     useradd -M -N -s /usr/sbin/nologin -g "$demo_group" "${demo_group}a" 2> /dev/null &&
     useradd -M -N -s /usr/sbin/nologin -G "$demo_group" "${demo_group}b" 2> /dev/null &&
     chgrp "$demo_group" "$product_root" "$product_root/machine" && chmod 2750 "$product_root" "$product_root/machine"; then
    demo_members=("${demo_group}a" "${demo_group}b")
  fi
fi
# Removes the demo's users and group (at the end of the product steps).
remove_demo_users() {
  local m
  for m in "${demo_members[@]}"; do userdel "$m" 2> /dev/null; done
  [ -n "$demo_group" ] && { userdel "${demo_group}a" 2> /dev/null; userdel "${demo_group}b" 2> /dev/null; groupdel "$demo_group" 2> /dev/null; }
  demo_members=()
  demo_group=
}

# as_member USER CMD...: CMD run as the member USER on the product's root.
as_member() {
  local uid gid
  uid=$(id -u "$1") gid=$(id -g "$1"); shift
  setpriv --reuid="$uid" --regid="$gid" --init-groups -- env ZUVO_ROOT="$product_root" HOME=/nonexistent "$@"
}

proot() { ZUVO_ROOT=$product_root XDG_CONFIG_HOME=$product_config "$@" 2>&1; }
# The product's processes on this root (by the root in their environment).
product_pids() {
  local pid
  for pid in $(pgrep -f "$program_folder|Zuvo\.exe|zuvo-webhost"); do
    [ "$pid" = "$$" ] && continue
    tr '\0' '\n' 2>/dev/null < "/proc/$pid/environ" | grep -qx "ZUVO_ROOT=$product_root" && echo "$pid"
  done
}
# shot NAME: the screen as a person sees it, saved as NAME.png.
shot() {
  local file=$screens/$1.png
  if proot "$bin/zuvo-screen-grab" "$file" > /dev/null; then shots+=("$file"); return 0; fi
  return 1
}
# shot_after NAME EARLIER: NAME's screenshot once the screen differs from
# the screenshot EARLIER (the window and the tray redraw a moment after the
# product's state changed), within 15 s; else as it is.
shot_after() {
  local earlier=$screens/$2.png file=$screens/$1.png deadline=$((SECONDS + 15))
  while proot "$bin/zuvo-screen-grab" "$file" > /dev/null; do
    if ! cmp -s "$file" "$earlier" || [ $SECONDS -ge $deadline ]; then shots+=("$file"); return 0; fi
    sleep 0.5
  done
  return 1
}
# until_true SECONDS CMD...: polls CMD every 0.2 s until it succeeds.
until_true() {
  local limit=$1; shift
  local deadline=$((SECONDS + limit))
  until "$@"; do
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.2
  done
}
engine_list() { proot "$bin/zuvo-warden-call" list; }
engine_status() { proot "$bin/zuvo-warden-call" status; }
lists_both() { engine_list | grep -q '^HomeNet' && engine_list | grep -q '^CornerCafe'; }
joined() { engine_list | awk -F'\t' -v s="$1" '$1 == s && /joined/ { f = 1 } END { exit !f }'; }
# The main window: the desktop's top-level window named "Zuvo" of the product's process.
main_window() {
  local w
  for w in $(xdotool search --name '^Zuvo$' 2>/dev/null); do
    xwininfo -id "$w" 2>/dev/null | grep -q 'Map State: IsViewable' && { echo "$w"; return 0; }
  done
  return 1
}
# click X Y: a real click at the main window's point (its client area's coordinates).
click() { xdotool mousemove --window "$wid" "$1" "$2" click 1; }

# 1. Install: the scenario and the loopback hosts first (the machine as it is
# before the product comes), then the one-file set-up program, silent.
cat > "$work/product-scenario.json" <<'JSON'
{
  "delays": {"scanMs": 200, "associationMs": 150, "dhcpMs": 300},
  "adapters": [
    {"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
     "description": "Simulated 802.11n Wireless Adapter", "mac": "00:1b:77:10:20:30"}
  ],
  "accessPoints": [
    {"ssid": "CornerCafe", "bssid": "02:00:00:00:01:01", "rssi": -62, "auth": "open", "cipher": "none",
     "ip": "10.0.1.20", "gateway": "10.0.1.1", "world": "none"},
    {"ssid": "HomeNet", "bssid": "02:00:00:00:02:01", "rssi": -50, "auth": "wpa2-psk", "cipher": "ccmp",
     "key": "correct horse", "ip": "192.168.1.23", "gateway": "192.168.1.1", "world": "none"},
    {"ssid": "HomeNet", "bssid": "02:00:00:00:02:02", "rssi": -75, "auth": "wpa2-psk", "cipher": "ccmp",
     "key": "correct horse", "ip": "192.168.1.24", "gateway": "192.168.1.1", "world": "none"}
  ],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"}]
}
JSON
# The WISPr credentials the user keeps for CornerCafe's hotspot, in the
# engine's encrypted "ZuvoAutoLogin.inf" of the data folder (BSSID, login
# address, user, password, logoff address, then shared, valid and set), as
# the engine step stores them: step "desktop wispr" puts CornerCafe behind the
# WISPr gateway.
store_cafe_credentials() {
  local plain=$work/product-run/autologin.plain data=$product_root/c/ProgramData/Zuvo
  mkdir -p "$data" && "$python" - "$plain" <<'PY' && proot "$bin/zuvo-cipher" encrypt "$plain" "$data/ZuvoAutoLogin.inf"
import struct, sys
def field(text):
    data = text.encode()
    return struct.pack("<I", len(data)) + data
with open(sys.argv[1], "wb") as out:
    out.write(b"{" + field("020000000101") + field("") + field("guest@cafe") + field("demo-password")
              + field("") + bytes([1, 1, 1]) + b"}")
PY
  local rc=$?
  rm -f "$plain"
  return $rc
}
installed=no
# The chat server's authority certificate, for every user of the root (the
# test CA's own folder is root's alone).
chat_ca=$product_root/machine/chat-ca.pem
cp "$(sed -n 's/^ca=//p' "$chat_dir/server.txt" 2>/dev/null)" "$chat_ca" 2>/dev/null && chmod 0644 "$chat_ca"
printf 'SERVER=127.0.0.2:%s\nWEB=127.0.0.1:%s\nAPP=127.0.0.3:%s\nCHAT=127.0.0.1:%s\n' \
  "$server_port" "$web_port" "$cap_port" "$chat_port" > "$product_root/machine/hosts.ini"
if ! why=$(proot "$bin/zuvo-machine" load "$work/product-scenario.json" &&
           proot "$bin/zuvo-machine" world internet "127.0.0.1:$internet_port" &&
           proot "$bin/zuvo-machine" ap-world "$home_ap" internet &&
           proot "$bin/zuvo-machine" ap-world "$home_sibling" internet &&
           proot "$bin/zuvo-reg" set "$app_key" "Startup Mode" REG_DWORD 1 &&
           proot "$bin/zuvo-reg" set "$app_key" "Chat CA File" REG_SZ "$chat_ca" &&
           proot "$bin/zuvo-machine" world wispr "127.0.0.1:$wispr_port" &&
           proot "$bin/zuvo-reg" set "$app_key" "Captive Plain Http Hosts" REG_SZ 127.0.0.1 &&
           store_cafe_credentials) ||
   ! ccmp_control appServer:127.0.0.3 40; then
  fail "install" "the machine could not be set up before the installation: $why"
elif (cd "$work/product-run" && ZUVO_UI_BACKEND=headless proot "$bin/ZuvoSetup.exe" /S > "$work/product-run/setup.out"); setup_rc=$?
     [ "$setup_rc" -ne 0 ]; then
  tail -n 5 "$work/product-run/setup.out" | sed 's/^/    /'
  # The programs' own failure lines: the wizard's (its exit code's meaning
  # and cause), the package runner's failed step, the one-file program's.
  setup_why=$(grep -E "^(SetupWizard|ZuvoSetup): |^Setup: .*(failed|refused|cannot)" "$work/product-run/setup.out" |
                tail -n 3 | paste -sd';' -)
  fail "install" "ZuvoSetup.exe /S gave exit code $setup_rc: ${setup_why:-no failure line (its output: $work/product-run/setup.out)}"
else
  # The installation ends by starting the desktop headless (it was told so):
  # that one ends here, the user's comes from the logon entry below.
  for p in $(product_pids); do
    case "$(tr '\0' ' ' < "/proc/$p/cmdline" 2>/dev/null)" in *Zuvo.exe*) kill -TERM "$p" 2>/dev/null ;; esac
  done
  until_true 30 sh -c "! pgrep -f 'Zuvo.exe' > /dev/null || true"
  state=$(proot "$bin/zuvo-sc" query Warden)
  entry=$(proot "$bin/zuvo-reg" list "$uninstall_key")
  logon=$product_config/autostart/ZuvoStartup.desktop
  missing=()
  for f in zuvo warden Setup ZuvoStartup zuvo-webhost publisher.pem; do
    [ -x "$program_folder/$f" ] || [ -f "$program_folder/$f" ] || missing+=("$f")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    fail "install" "the program folder $program_folder lacks ${missing[*]}"
  elif ! printf '%s\n' "$state" | grep -q '^STATE.*RUNNING' ||
       ! printf '%s\n' "$state" | grep -qF "BINARY_PATH	\"$program_folder/warden\""; then
    fail "install" "Warden does not run from the program folder: $(printf '%s\n' "$state" | paste -sd';' -); $(warden_why "$product_root")"
  elif ! printf '%s\n' "$entry" | grep -q '^UninstallString	REG_SZ	"C:\\\\Program Files\\\\Zuvo\\\\Setup.exe" /S /U$'; then
    fail "install" "the uninstall entry $uninstall_key is not as expected: $(printf '%s\n' "$entry" | paste -sd';' -)"
  elif ! grep -qxF "Exec=env \"ZUVO_ROOT=$product_root\" \"$program_folder/ZuvoStartup\"" "$logon" 2>/dev/null; then
    fail "install" "the logon entry $logon does not start the program folder's ZuvoStartup in $product_root: $(cat "$logon" 2>&1 | paste -sd';' -)"
  else
    step "install" "ZuvoSetup.exe /S installed into $program_folder; Warden runs there (service, started by the installation), uninstall entry $uninstall_key ($(printf '%s\n' "$entry" | sed -n 's/^UninstallString\tREG_SZ\t//p')), logon entry $logon"
    installed=yes
  fi
fi

# 2. The desktop on the display: the logon entry's command as a session
# reads it (the value's escapes, the Exec key's quoting, "%%"), from the
# folder the entry names, with no ZUVO_ROOT of the demo's: the entry names it.
desktop_up=no
wid=
# A private display has no panel: a tray is started for the tray icon.
if [ "$installed" = yes ] && [ "${demo_private_display:-no}" = yes ] && command -v trayer > /dev/null; then
  trayer --edge bottom --align right --widthtype request --height 24 > "$work/product-run/trayer.log" 2>&1 &
  pids+=("$!")
fi
if [ "$installed" != yes ]; then
  skip "desktop start" "the product is not installed (step install)"
else
  cap_control 'guest 1' > /dev/null 2>&1
  exec_line=$(sed -n 's/^Exec=//p' "$logon" | head -n 1)
  exec_args=()
  while IFS= read -r -d '' a; do exec_args+=("$a"); done < <("$python" -c '
import re, shlex, sys
v = re.sub(r"\\(.)", lambda m: {"s": " ", "n": "\n", "t": "\t", "r": "\r"}.get(m.group(1), m.group(1)), sys.argv[1])
sys.stdout.write("".join(a.replace("%%", "%") + "\0" for a in shlex.split(v)))' "$exec_line")
  entry_dir=$(sed -n 's/^Path=//p' "$logon" | head -n 1)
  (cd "$entry_dir" && env -u ZUVO_ROOT XDG_CONFIG_HOME="$product_config" "${exec_args[@]}" > "$work/product-run/startup.out" 2>&1)
  startup_rc=$?
  if [ "$startup_rc" -ne 0 ] || [ ${#exec_args[@]} -eq 0 ]; then
    fail "desktop start" "the logon entry's command ${exec_args[*]} gave exit code $startup_rc: $(paste -sd';' "$work/product-run/startup.out")"
  elif ! until_true 60 main_window > /dev/null || ! wid=$(main_window); then
    fail "desktop start" "no main window \"Zuvo\" showed on display $DISPLAY within 60 s"
  elif ! until_true 60 lists_both; then
    fail "desktop start" "the engine did not list HomeNet and CornerCafe: $(engine_list | paste -sd';' -)"
  else
    # The window manager centres the window; at the screen's left its
    # dialogs, which open beside it, stay on a small screen.
    xdotool windowmove --sync "$wid" 0 0 2>/dev/null
    sleep 1
    shot 01-main-window-first-scan
    step "desktop start" "the logon entry's program started Zuvo.exe: main window $wid on display $DISPLAY; the engine lists $(engine_list | cut -f1 | sort -u | paste -sd, -)"
    desktop_up=yes
  fi
fi

# Every top-level window on the display that shows, with its name.
shown_windows() {
  local w
  for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do echo "$w $(xdotool getwindowname "$w" 2>/dev/null)"; done
}
# The key dialog: a top-level window "Zuvo" besides the main window.
key_dialog() {
  local w
  for w in $(xdotool search --onlyvisible --name '^Zuvo$' 2>/dev/null); do
    [ "$w" != "$wid" ] && { echo "$w"; return 0; }
  done
  return 1
}
# 3. A WPA2 network joined through the spots list: HomeNet's row (second of
# "Other", below CornerCafe, with no stored profile) opened by a click, its
# connect button clicked, the key typed into the key dialog.
joined_home=no
if [ "$desktop_up" != yes ]; then
  skip "join wpa2" "no main window to drive (step desktop start)"
else
  click 71 336; sleep 1; click 511 387
  if ! until_true 30 key_dialog > /dev/null || ! kid=$(key_dialog); then
    shot 02-no-key-dialog
    fail "join wpa2" "no key dialog showed after HomeNet's connect button was clicked: $(shown_windows | paste -sd';' -)"
  else
    xdotool windowactivate --sync "$kid" 2>/dev/null || xdotool windowfocus --sync "$kid"
    xdotool type --delay 30 'correct horse'
    shot 02-key-dialog
    xdotool key Return
    if ! until_true 60 joined HomeNet; then
      shot 03-join-failed
      fail "join wpa2" "the engine did not join HomeNet after the key was typed: $(engine_list | paste -sd';' -)"
    else
      # At once: the window shows HomeNet joined while the engine still
      # verifies the internet behind it (step internet's screenshot).
      shot 03-homenet-joined
      step "join wpa2" "HomeNet's row, its connect button and the key typed into the key dialog: the engine joined HomeNet ($(engine_list | grep '^HomeNet' | grep joined | cut -f2))"
      joined_home=yes

    fi
  fi
fi

status_says() { engine_status | grep -qx "$1"; }
# The tray icon's state as the product names it: the icon's window on the
# display is named after its tip ("Connected to <network>", "Zuvo - not
# connected", "Connecting...").
tray_tip() {
  # The name is the icon's _NET_WM_NAME alone, which xwininfo shows and
  # xdotool's search does not read.
  xwininfo -root -tree 2>/dev/null |
    sed -n 's/^ *0x[0-9a-f]* "\(Connected to [^"]*\|Zuvo - not connected\|Connecting\.\.\.\)".*/\1/p' | head -n 1
}
# The connected tip gives the spot's description after the name.
tray_says() {
  local tip
  tip=$(tray_tip)
  case "$tip" in "$1" | "$1 "*) return 0 ;; *) return 1 ;; esac
}
# 4. The internet verified behind HomeNet: the engine's status, the window and the tray.
if [ "$joined_home" != yes ]; then
  skip "internet" "HomeNet was not joined (step join wpa2)"
else
  if ! until_true 60 status_says 'internet_connected 1'; then
    fail "internet" "the engine's status never said internet_connected 1: $(engine_status | paste -sd';' -)"
  elif ! until_true 30 tray_says "Connected to HomeNet"; then
    fail "internet" "the tray does not say \"Connected to HomeNet\": \"$(tray_tip)\""
  else
    shot_after 04-internet-verified 03-homenet-joined
    step "internet" "the engine verified the internet behind HomeNet (status: internet_connected 1, measured_internet $(engine_status | sed -n 's/^measured_internet //p')); the tray says \"$(tray_tip)\""
  fi
fi
# 5. The user's login through the header: the caption's click opens it, the
# e-mail and the password typed, its login button clicked. The community peer
# answers the guest's connects until then (it cannot tell them apart).
community_requests() { cap_control requests 2>/dev/null; }
user_connected() { community_requests | tail -n +$((requests_before + 1)) | grep -q '^8022|client=[0-9]*|user=8|session=[0-9]*$'; }
logged_in=no
if [ "$joined_home" != yes ]; then
  skip "login" "HomeNet was not joined (step join wpa2)"
else
  cap_control 'guest 0' > /dev/null 2>&1
  requests_before=$(community_requests | grep -c .)
  click 87 58
  sleep 2
  click 176 91; xdotool type --delay 30 'ann@example.org'
  click 150 118; printf '%s' "$demo_password" | xdotool type --delay 30 --file -
  shot 05-login-header
  click 244 118
  if until_true 90 user_connected; then
    sleep 3
    shot 06-logged-in
    step "login" "ann@example.org typed into the login header and its login button clicked: the community peer received the user's connect (user 8)"
    logged_in=yes
  else
    shot 06-login-failed
    fail "login" "the community peer received no connect of user 8 after the login: $(community_requests | tail -n 5 | paste -sd';' -)"
  fi
fi
# The community's users list: the users page's tab.
if [ "$logged_in" != yes ]; then
  skip "users page" "the user is not logged in (step login)"
else
  # The open profile header moved the page tabs down.
  click 163 177
  sleep 3
  shot 07-users-page
  step "users page" "the users page's tab clicked: its view of the users around ($screens/07-users-page.png)"
  click 56 177
fi
# 5b. A chat message between two users of the root (the demo run as root):
# the member's chat, as bea@example.org (user number 9 from the service's
# login, nick "Bea": the account "Bea^9"), writes to root's user (ann's nick
# "Nick", user number 8: "Nick^8"); root's desktop gets a conversation in
# its chat view, which the tray's click shows; root types the answer into it,
# and the member's chat receives it. The engine holds one login for the
# whole machine (every desktop follows it), so the member's side is the
# desktop's chat alone (zuvo-conductor-demo chat: the community manager's
# chat link with bea's profile), not a second login through Warden.
# The chat view: a top-level window named "Chat  <partner>".
chat_window() {
  local w
  for w in $(xdotool search ${1:-} --name '^Chat  Bea$' 2>/dev/null); do echo "$w"; return 0; done
  return 1
}
# The tray icon's window (named after its tip, as tray_tip reads it).
tray_window() {
  xwininfo -root -tree 2>/dev/null |
    sed -n 's/^ *\(0x[0-9a-f]*\) "\(Connected to [^"]*\|Zuvo - not connected\|Connecting\.\.\.\)".*/\1/p' | head -n 1
}
if [ ${#demo_members[@]} -ne 2 ]; then
  skip "chat" "$members_why"
elif [ "$logged_in" != yes ]; then
  skip "chat" "the user is not logged in (step login)"
else
  chatter=${demo_members[0]}
  bea_password=bea-demo-1
  hello="Hello Nick, Bea here, on this machine too"
  answer="Hi Bea, Nick here"
  chat_out=$work/product-run/member-chat.out
  if ! why=$(printf '%s\n' "$bea_password" | "$bin/zuvo-prosody-fixture" register "$chat_dir" 'bea^9' 2>&1); then
    fail "chat" "bea's chat account could not be made: $why"
  else
    # (Its own process, not a shell's: the step ends it by its id.)
    (cd / && exec setpriv --reuid="$(id -u "$chatter")" --regid="$(id -g "$chatter")" --init-groups -- \
      env ZUVO_ROOT="$product_root" HOME=/nonexistent "$bin/zuvo-conductor-demo" chat --user bea@example.org \
        --id 9 --nick Bea --to Nick --to-id 8 --say "$hello" --seconds 90) \
      < <(printf '%s\n' "$bea_password") > "$chat_out" 2>&1 &
    chat_pid=$!
    pids+=("$chat_pid")
    chat_ended() { ! kill -0 "$chat_pid" 2> /dev/null; }
    chat_sent() { grep -q '^sent: ' "$chat_out"; }
    # The message comes while root's chat view is not shown: the view takes
    # the conversation hidden, the tray blinks and shows a balloon; the
    # user's click on the tray icon shows the view.
    open_chat() {
      local tw
      tw=$(tray_window)
      [ -n "$tw" ] && xdotool mousemove --window "$tw" 6 6 click 1
      sleep 0.5
      chat_window --onlyvisible > /dev/null
    }
    if ! until_true 60 chat_sent; then
      fail "chat" "$chatter's chat sent nothing: $(paste -sd';' "$chat_out")"
    elif sleep 1 && shot 14-chat-balloon && ! until_true 30 open_chat || ! cw=$(chat_window --onlyvisible); then
      shot 14-chat-not-shown
      fail "chat" "the tray's click did not show a chat view \"Chat  Bea\" on root's desktop; $chatter's chat: $(paste -sd';' "$chat_out")"
    else
      # Beside the main window, as a user places it.
      xdotool windowmove --sync "$cw" 560 40 2> /dev/null
      sleep 1
      shot 14-chat-message-from-member
      xdotool windowactivate --sync "$cw" 2> /dev/null || xdotool windowfocus --sync "$cw"
      xdotool type --delay 30 "$answer"
      xdotool key Return
      until_true 60 chat_ended
      sleep 1
      shot 15-chat-answer-sent
      if grep -qixF "received: Nick^8@chat.zuvo.example/Zuvo: $answer" "$chat_out" &&
         grep -q '^zuvo-conductor-demo: chat as Bea^9@chat.zuvo.example; sent a line' "$chat_out"; then
        step "chat" "$chatter's chat as Bea^9 wrote \"$hello\" to Nick^8; root's desktop showed it in its chat view \"$(xdotool getwindowname "$cw")\" (opened by the tray's click); root's answer typed there reached $chatter's chat"
      else
        fail "chat" "$chatter's chat did not receive root's answer: $(paste -sd';' "$chat_out")"
      fi
      # Closed as a user closes it: Escape in the view, which hides it (the
      # keyboard's own key, which goes to the active window: Escape in the
      # main window would end the program).
      xdotool windowactivate --sync "$cw" 2> /dev/null
      [ "$(xdotool getactivewindow 2> /dev/null)" = "$cw" ] && xdotool key Escape
    fi
    if ! chat_ended; then
      kill -TERM "$chat_pid" 2> /dev/null
      until_true 10 chat_ended || kill -KILL "$chat_pid" 2> /dev/null
    fi
    wait "$chat_pid" 2> /dev/null
  fi
fi
# 6. The technician window: Shift and Ctrl held while the help strip's browser button is clicked.
tech_window() {
  local w
  for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do
    [ "$w" = "$wid" ] && continue
    case "$(xdotool getwindowname "$w" 2>/dev/null)" in *Zuvo*|*Technician*|*Tech*) echo "$w"; return 0 ;; esac
  done
  return 1
}
if [ "$desktop_up" != yes ]; then
  skip "technician" "no main window to drive (step desktop start)"
else
  xdotool keydown ctrl keydown shift
  click 492 56
  xdotool keyup shift keyup ctrl
  if until_true 30 tech_window > /dev/null && tw=$(tech_window); then
    # Opened beside the main window: moved onto the screen, as a user drags it.
    xdotool windowmove --sync "$tw" 40 40 2>/dev/null
    # The engine sends the pages' reports with its events while the window
    # is open (its scans come every few seconds): a few of them first.
    sleep 8
    shot 08-technician-window
    # Each of the other pages, chosen in the window's page list (rows 30
    # pixels apart below "General").
    tech_pages=(access-points service-exchanges community-exchanges server-resource driver-resource web-requests
                downloads auto-connect-list)
    for i in "${!tech_pages[@]}"; do
      xdotool mousemove --window "$tw" 60 $((80 + 30 * i)) click 1
      sleep 1
      shot "08-technician-$((i + 2))-${tech_pages[$i]}"
    done
    step "technician" "Shift+Ctrl and the browser button opened the technician window $tw \"$(xdotool getwindowname "$tw")\"; its ${#tech_pages[@]} other pages chosen in turn (08-technician-*.png)"
    xdotool windowclose "$tw" 2>/dev/null || xdotool key --window "$tw" Escape
  else
    shot 08-no-technician-window
    fail "technician" "no technician window showed: $(shown_windows | paste -sd';' -)"
  fi
fi
# 7. A roam to HomeNet's sibling access point as the first one fades, then the
# network leaving range.
joined_bssid() { engine_list | awk -F'\t' -v s="$1" '$1 == s && /joined/ { print $2 }'; }
if [ "$joined_home" != yes ]; then
  skip "roam" "HomeNet was not joined (step join wpa2)"
  skip "out of range" "HomeNet was not joined (step join wpa2)"
else
  proot "$bin/zuvo-machine" ap-signal "$home_sibling" -45 > /dev/null
  proot "$bin/zuvo-machine" ap-signal "$home_ap" -88 > /dev/null
  proot "$bin/zuvo-machine" roam "$adapter" "$home_sibling" > /dev/null
  if until_true 60 sh -c "[ \"\$(ZUVO_ROOT=$product_root $bin/zuvo-warden-call list | awk -F'\t' '\$1 == \"HomeNet\" && /joined/ { print \$2 }')\" = $home_sibling ]"; then
    sleep 1
    shot 09-roamed-to-sibling
    step "roam" "HomeNet's first access point faded (-88 dBm) and the adapter roamed: the engine follows on to its sibling $home_sibling"
  else
    shot 09-no-roam
    fail "roam" "the engine did not roam to $home_sibling: $(engine_list | paste -sd';' -)"
  fi
  proot "$bin/zuvo-machine" ap-range "$home_ap" out > /dev/null
  proot "$bin/zuvo-machine" ap-range "$home_sibling" out > /dev/null
  if ! until_true 60 sh -c "! ZUVO_ROOT=$product_root $bin/zuvo-warden-call list | grep -q '^HomeNet.*joined'"; then
    fail "out of range" "the engine still lists HomeNet joined: $(engine_list | paste -sd';' -)"
  elif ! until_true 30 tray_says "Zuvo - not connected"; then
    fail "out of range" "the tray does not say \"Zuvo - not connected\": \"$(tray_tip)\""
  else
    sleep 2
    shot 10-homenet-out-of-range
    step "out of range" "both of HomeNet's access points left the air: the engine is joined to none ($(engine_list | cut -f1 | sort -u | paste -sd, -) listed); the tray says \"$(tray_tip)\""
  fi
fi

# 7b. Several users on the root (the demo run as root): two members of the
# root's group each start the installed desktop, headless, beside root's on
# the display. Each publishes its own main window and sees the engine's
# networks; the first joins CornerCafe through the engine, which root's
# window and the second member see; neither may stop Warden, and each one's
# files stay in its own folder (0700).
if [ ${#demo_members[@]} -ne 2 ]; then
  skip "several users" "$members_why"
  skip "desktop wispr" "$members_why (the hotspot's login follows a member's join)"
elif [ "$desktop_up" != yes ]; then
  skip "several users" "no desktop of root's runs (step desktop start)"
  skip "desktop wispr" "no desktop of root's runs (step desktop start)"
else
  member_pids=()
  for m in "${demo_members[@]}"; do
    (cd / && exec setpriv --reuid="$(id -u "$m")" --regid="$(id -g "$m")" --init-groups -- \
      env ZUVO_ROOT="$product_root" HOME=/nonexistent ZUVO_UI_BACKEND=headless "$program_folder/zuvo" \
      > "$work/product-run/desktop-$m.out" 2>&1) &
    member_pids+=("$!")
    pids+=("$!")
  done
  why=
  for m in "${demo_members[@]}"; do
    out=$(as_member "$m" "$bin/zuvo-desktop-demo" published --seconds 60 2>&1) ||
      { why="$m's desktop published no main window: $out"; break; }
    as_member "$m" "$bin/zuvo-warden-call" list 2>&1 | grep -q '^CornerCafe' ||
      { why="$m does not see the engine's networks: $(as_member "$m" "$bin/zuvo-warden-call" list 2>&1 | paste -sd';' -)"; break; }
    stop=$(as_member "$m" "$bin/zuvo-sc" stop Warden 2>&1)
    printf '%s\n' "$stop" | grep -q 'access denied (error 5)' ||
      { why="$m's stop of Warden was not refused: $stop"; break; }
  done
  first=${demo_members[0]} second=${demo_members[1]}
  # CornerCafe's hotspot: behind the WISPr gateway from now on, its test
  # page closed again after the engine step's login (which also empties the
  # gateway's request log).
  "$python" -c 'import sys, urllib.request; urllib.request.urlopen(sys.argv[1], timeout=10).read()' \
    "http://127.0.0.1:$wispr_port/_scenario?page=wispr302&login_scheme=http" > /dev/null 2>&1
  wispr_logins=$(grep -c '^REQ POST /login' "$work/wispr.log" 2>/dev/null)
  proot "$bin/zuvo-machine" ap-world 02:00:00:00:01:01 wispr > /dev/null
  if [ -z "$why" ] && ! printf '\n' | as_member "$first" "$bin/zuvo-warden-call" connect --seconds 60 CornerCafe > "$work/product-run/member-connect.out" 2>&1; then
    why="$first's join of CornerCafe failed: $(paste -sd';' "$work/product-run/member-connect.out")"
  fi
  if [ -z "$why" ] && ! until_true 60 joined CornerCafe; then
    why="root does not see CornerCafe joined: $(engine_list | paste -sd';' -)"
  fi
  # At once, while root's window shows CornerCafe joined and the hotspot's
  # login is still to come (step desktop wispr's screenshot).
  [ -z "$why" ] && shot 12-member-joined-cornercafe
  if [ -z "$why" ] && ! as_member "$second" "$bin/zuvo-warden-call" list 2>&1 | grep -q '^CornerCafe.*joined'; then
    why="$second does not see CornerCafe joined"
  fi
  if [ -z "$why" ] && ! proot "$bin/zuvo-sc" query Warden | grep -q '^STATE.*RUNNING'; then
    why="Warden stopped: $(proot "$bin/zuvo-sc" query Warden | paste -sd';' -)"
  fi
  folders=
  for m in "${demo_members[@]}"; do
    [ -n "$why" ] && break
    f=$product_root/users/$(id -u "$m")
    mode=$(stat -c '%a %U' "$f" 2>/dev/null)
    if [ "$mode" != "700 $m" ]; then why="$m's folder $f is \"$mode\", not 0700 and its own"; break; fi
    [ -n "$(ls "$f/LogFiles" 2>/dev/null)" ] || { why="no log in $m's folder $f"; break; }
    outside=$(find "$product_root" -path "$product_root/run" -prune -o -user "$m" -print | grep -v "^$f" | head -n 3 | paste -sd';' -)
    [ -z "$outside" ] || { why="$m's files outside its folder: $outside"; break; }
    folders+="${folders:+, }$f"
  done
  if [ -z "$why" ]; then
    step "several users" "members $first and $second of group $demo_group each run a desktop of their own beside root's (published windows), see the engine's networks and may not stop Warden (access denied, error 5); $first joined CornerCafe through the engine, which root and $second see joined; their files stay in $folders (0700)"
  else
    shot 12-several-users-failed
    fail "several users" "$why"
  fi
  # The hotspot's login with the stored credentials, as the desktops see it.
  if [ -z "$why" ]; then
    logged_in_cafe() { [ "$(grep -c '^REQ POST /login' "$work/wispr.log" 2>/dev/null)" -gt "${wispr_logins:-0}" ]; }
    if ! until_true 60 logged_in_cafe; then
      shot 13-no-wispr-login
      fail "desktop wispr" "the WISPr gateway received no login for CornerCafe (gateway log: $work/wispr.log)"
    elif ! until_true 60 status_says 'internet_connected 1'; then
      fail "desktop wispr" "the engine logged in at the gateway, but its status never said internet_connected 1: $(engine_status | paste -sd';' -)"
    elif ! until_true 30 tray_says "Connected to CornerCafe"; then
      fail "desktop wispr" "the tray does not say \"Connected to CornerCafe\": \"$(tray_tip)\""
    else
      shot_after 13-wispr-logged-in 12-member-joined-cornercafe
      step "desktop wispr" "CornerCafe's hotspot led to its WISPr login page; the engine logged in with the credentials stored for it (the gateway got the login) and found the internet; the tray says \"$(tray_tip)\""
    fi
  else
    skip "desktop wispr" "the member's join of CornerCafe did not pass (step several users)"
  fi
  for p in "${member_pids[@]}"; do kill -TERM "$p" 2> /dev/null; done
  for p in "${member_pids[@]}"; do wait "$p" 2> /dev/null; done
fi

# 8. Uninstall: the uninstall entry's program (its "Setup.exe" is the program
# folder's runner) while the desktop runs. It ends the product's programs,
# stops and unregisters Warden and removes the program files, the entry and
# the logon entry; the data folder and the user's folder stay.
if [ "$installed" != yes ]; then
  skip "uninstall" "the product is not installed (step install)"
else
  uninstaller=$(proot "$bin/zuvo-reg" list "$uninstall_key" | sed -n 's/^UninstallString\tREG_SZ\t"\(.*\)" .*$/\1/p')
  runner="$program_folder/Setup"
  (cd "$work/product-run" && proot "$runner" /S /U > "$work/product-run/uninstall.out")
  rc=$?
  left_pids=$(product_pids | paste -sd' ' -)
  service=$(proot "$bin/zuvo-sc" query Warden)
  left_files=$(find "$program_folder" -mindepth 1 2>/dev/null | head -n 5 | paste -sd';' -)
  entry=$(proot "$bin/zuvo-reg" list "$uninstall_key")
  data_folder=$product_root/c/ProgramData/Zuvo
  user_folder=$(find "$product_root/c/Users" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  if [ "$rc" -ne 0 ]; then
    fail "uninstall" "\"$uninstaller\" /S /U ($runner) gave exit code $rc: $(tail -n 3 "$work/product-run/uninstall.out" | paste -sd';' -)"
  elif [ -n "$left_pids" ]; then
    fail "uninstall" "processes of the product still run: $(for p in $left_pids; do tr '\0' ' ' < "/proc/$p/cmdline"; echo; done | paste -sd';' -)"
  elif ! printf '%s\n' "$service" | grep -q 'error 1060'; then
    fail "uninstall" "the service entry of Warden stays: $(printf '%s\n' "$service" | paste -sd';' -)"
  elif [ -n "$left_files" ]; then
    fail "uninstall" "program files stay: $left_files"
  elif ! printf '%s\n' "$entry" | grep -q 'not found'; then
    fail "uninstall" "the uninstall entry stays: $(printf '%s\n' "$entry" | paste -sd';' -)"
  elif [ -e "$logon" ]; then
    fail "uninstall" "the logon entry $logon stays"
  elif [ ! -d "$data_folder" ] || [ -z "$user_folder" ]; then
    fail "uninstall" "the data folder or the user's folder went too"
  else
    until_true 10 sh -c "! xdotool search --onlyvisible --name '^Zuvo\$' > /dev/null 2>&1"
    shot 11-uninstalled
    step "uninstall" "\"$uninstaller\" /S /U ended the desktop and Warden and removed the service entry, every program file, the uninstall entry and the logon entry; stay: the data folder $data_folder (the engine's knowledge and logs, $(find "$data_folder" -type f | wc -l) files) and the user's folder $user_folder (settings), which the installation did not write"
  fi
fi
remove_demo_users
