# The loopback servers that play the outside world for a whole-product run
# (sourced, not run): the service's web server, its server (the Java
# Hessian peer), the hotspot gateways that play the worlds behind the access
# points, the community's application server (zuvo-cap-peer) and the chat
# server (prosody). Each start_* function records what it started in the
# array $pids (the chat server runs detached: stop_chat_server ends it) and
# sets the port variables the control calls below use.
#
# Needs: python (the interpreter), bin (the build's programs), build_dir
# (the build tree, for the Java peer's classes; default build), work (a
# folder for the servers' output and logs), pids (an array).

# port_of FILE WORD: waits for a server's first line ("READY <port>",
# "LISTENING <port>") and prints the port.
port_of() {
  local out=$1 word=$2 first port
  for _ in $(seq 600); do
    # (The server may not have made its output file yet: quietly again.)
    if { read -r first port < "$out"; } 2>/dev/null && [ "$first" = "$word" ]; then echo "$port"; return 0; fi
    sleep 0.1
  done
  return 1
}

# start_web_server: the outside host WEB; sets web_port.
start_web_server() {
  "$python" tests/fixtures/http_fixture.py --host 127.0.0.1 --port 0 --log "$work/web.log" > "$work/web.out" 2>&1 &
  pids+=("$!")
  web_port=$(port_of "$work/web.out" READY)
}

# start_server_peer: the service's server, the Java Hessian 1.0 peer (it
# stops when its input closes), on 127.0.0.2 so that it shares no address
# with the web server; sets server_port.
start_server_peer() {
  sleep infinity | java -Xmx128m --add-opens java.base/java.lang=ALL-UNNAMED --add-opens java.base/java.util=ALL-UNNAMED \
    -cp "${build_dir:-$PWD/build}/tests/hessian/peer-classes:/usr/share/java/hessian.jar" HessianTestServer 127.0.0.2 0 \
    > "$work/server.out" 2>&1 &
  pids+=("$!")
  server_port=$(port_of "$work/server.out" LISTENING)
}

# start_gateway NAME ARGS...: a hotspot gateway playing the world NAME (it
# stops when its parent does); sets NAME_port.
start_gateway() {
  local name=$1 port
  shift
  "$python" tests/fixtures/hotspot-gateway/gateway.py --port 0 --log "$work/$name.log" "$@" > "$work/$name.out" 2>&1 &
  pids+=("$!")
  port=$(port_of "$work/$name.out" READY) || return 1
  printf -v "${name}_port" '%s' "$port"
}

# start_community_peer: the community's application server on 127.0.0.3;
# sets cap_port.
start_community_peer() {
  "$bin/zuvo-cap-peer" < /dev/null > "$work/cap-peer.out" 2>&1 &
  pids+=("$!")
  cap_port=$(port_of "$work/cap-peer.out" READY)
}

# start_chat_server DIR USER < PASSWORD: prosody in DIR with the account
# USER; sets chat_dir, chat_port and chat_ca.
start_chat_server() {
  local out
  chat_dir=$1
  out=$("$bin/zuvo-prosody-fixture" start "$chat_dir" 2>&1) || { echo "$out"; return 1; }
  chat_port=$(printf '%s\n' "$out" | awk '$1 == "READY" { print $2 }')
  [ -n "$chat_port" ] || { echo "$out"; return 1; }
  chat_ca=$(sed -n 's/^ca=//p' "$chat_dir/server.txt")
  "$bin/zuvo-prosody-fixture" register "$chat_dir" "$2" 2>&1
}
stop_chat_server() { [ -n "${chat_dir:-}" ] && "$bin/zuvo-prosody-fixture" stop "$chat_dir" > /dev/null 2>&1; }

# peer_control METHOD ARG...: a control call of string arguments to the
# Java peer; fails unless the peer answered without a fault.
peer_control() {
  "$python" - "$server_port" "$@" <<'PY'
import struct, sys, urllib.request
port, method, args = sys.argv[1], sys.argv[2], sys.argv[3:]
def text(s):
    return b'S' + struct.pack('>H', len(s)) + s.encode('utf-8')
call = b'c\x01\x00m' + struct.pack('>H', len(method)) + method.encode() + b''.join(text(a) for a in args) + b'z'
opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
request = urllib.request.Request(f'http://127.0.0.2:{port}/remoting/HessianService', data=call, method='POST')
reply = opener.open(request, timeout=30).read()
sys.exit(0 if reply.startswith(b'r\x01\x00') and reply[3:4] != b'f' else 1)
PY
}

# ccmp_control MODE N: the next N CCMP replies of the Java peer changed by
# MODE (see CcmpServer.java: "hold:<ms>", "httpError", "garbage",
# "appServer:<address>", several joined by commas).
ccmp_control() {
  "$python" - "$server_port" "$1" "$2" <<'PY'
import struct, sys, urllib.request
port, mode, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
call = (b'c\x01\x00m' + struct.pack('>H', 11) + b'ccmpControl' + b'S' + struct.pack('>H', len(mode)) + mode.encode()
        + b'I' + struct.pack('>i', count) + b'z')
opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
request = urllib.request.Request(f'http://127.0.0.2:{port}/remoting/HessianService', data=call, method='POST')
reply = opener.open(request, timeout=30).read()
sys.exit(0 if reply.startswith(b'r\x01\x00') and reply[3:4] != b'f' else 1)
PY
}

# cap_control LINE: the community peer's control line (POST /control), its
# answer on stdout.
cap_control() {
  "$python" - "$cap_port" "$1" <<'PY'
import sys, urllib.request
opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
request = urllib.request.Request(f'http://127.0.0.3:{sys.argv[1]}/control', data=sys.argv[2].encode(), method='POST')
print(opener.open(request, timeout=30).read().decode(), end='')
PY
}

# gateway_control PORT PATH: a control request to a hotspot gateway
# ("/_scenario?page=...", "/_hold", "/_release").
gateway_control() {
  "$python" - "$1" "$2" <<'PY'
import sys, urllib.request
opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
opener.open(f'http://127.0.0.1:{sys.argv[1]}{sys.argv[2]}', timeout=30).read()
PY
}
