# Sourced by the measuring scripts that play a song with timed lyrics from a
# Subsonic server: everything on this machine and in the caller's folder.
#   start_lyrics_session <true|false>
# starts a private desktop on the cores in ${pin[@]} (Xvfb, openbox, a tray
# and xcompmgr: $desktop_x, $desktop_wm and $desktop_compositor), a PulseAudio
# null sink, the song (${seconds} * 2 + 90 s long, its lyrics a line every
# three seconds: $music/measured.flac, $work/lyrics.lrc, and the same lines
# for osdlyrics in its folder), the Subsonic server (supysonic) serving its
# lyrics behind the sign-in proxy ($server_port, $proxy_port), the sign-in
# in a keyring on this bus, and the application's settings with the song
# remembered, paused, desktop lyrics on or off. HOME and the XDG folders lie
# in $work/home. Needs $work, $seconds, the array $started (for the PIDs to
# end) and the tools its callers list.
#   stop_lyrics_session
# ends what it started and every PID in $started, and unmounts the document
# portal the bus may have started for the app in the runtime folder.
#   free_port                   a free loopback TCP port

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

start_lyrics_session() {
  # Everyone's home, bus environment and runtime folder lie in the work folder.
  export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config" \
    XDG_CACHE_HOME="$work/home/.cache" XDG_STATE_HOME="$work/home/.local/state" XDG_RUNTIME_DIR="$work/home/.run"
  mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$XDG_CACHE_HOME"
  chmod 700 "$XDG_RUNTIME_DIR"
  dbus-update-activation-environment HOME XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR \
    http_proxy https_proxy no_proxy

  # The desktop: X server, window manager, compositor, on the pinned cores.
  "${pin[@]}" Xvfb -displayfd 5 -nolisten tcp -screen 0 1440x900x24 5>"$work/display" 2>"$work/xvfb.log" &
  desktop_x=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb
  dbus-update-activation-environment DISPLAY
  "${pin[@]}" openbox --sm-disable >"$work/openbox.log" 2>&1 &
  desktop_wm=$!
  for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.05; done
  # A tray, so that the app shows a status item and not its panel.
  "${pin[@]}" trayer --edge top --align right --widthtype request --height 28 --SetDockType true \
    >"$work/trayer.log" 2>&1 &
  started+=($!)
  "${pin[@]}" xcompmgr >"$work/xcompmgr.log" 2>&1 &
  desktop_compositor=$!
  # xcompmgr says nothing when it has taken the screen: give it a moment.
  sleep 1
  kill -0 "$desktop_compositor" 2>/dev/null || { echo "xcompmgr did not start" >&2; cat "$work/xcompmgr.log" >&2; exit 1; }

  # Sound goes to a null sink.
  mkdir -p "$work/pulse"
  PULSE_RUNTIME_PATH="$work/pulse" PULSE_STATE_PATH="$work/pulse/state" pulseaudio -n --daemonize=no \
    --exit-idle-time=-1 --disallow-exit --use-pid-file=no --disable-shm=yes \
    "--load=module-null-sink sink_name=bench_null" \
    "--load=module-native-protocol-unix auth-anonymous=1 socket=$work/pulse/native" >"$work/pulse.log" 2>&1 &
  started+=($!)
  export PULSE_SERVER="unix:$work/pulse/native"
  for _ in $(seq 100); do [ -S "$work/pulse/native" ] && break; sleep 0.05; done

  # The song, its lyrics a line every three seconds, half a second into each.
  music="$work/music/Bench/Tones"
  mkdir -p "$music"
  song_seconds=$((seconds * 2 + 90))
  sox -n -r 44100 -c 2 --comment "TITLE=Measured" --add-comment "ARTIST=Bench" --add-comment "ALBUM=Tones" \
    --add-comment "TRACKNUMBER=1" "$music/measured.flac" synth "$song_seconds" sine 440 vol 0.1
  python3 - "$song_seconds" >"$work/lyrics.lrc" <<'PY'
import sys
words = ("under the lamps of the harbour we counted the ships going out one for the morning two for the rain "
         "and the tide came in over the stones while the lights of the town were burning low").split()
for n, at in enumerate(range(0, int(sys.argv[1]) - 3, 3)):
    line = " ".join(words[(n * 3 + k) % len(words)] for k in range(6))
    print(f"[{at // 60:02d}:{at % 60:02d}.50]{line.capitalize()}")
PY
  # supysonic serves it from a text file beside the song; osdlyrics reads
  # "<artist>-<title>.lrc" in its lyrics folder.
  cp "$work/lyrics.lrc" "$music/measured.txt"
  mkdir -p "$HOME/.lyrics"
  cp "$work/lyrics.lrc" "$HOME/.lyrics/Bench-Measured.lrc"

  # The Subsonic server on loopback, and the proxy the application signs in at.
  mkdir -p "$work/supysonic"
  printf '[base]\ndatabase_uri = sqlite:///%s/supysonic/db.sqlite\n[webapp]\ncache_dir = %s/supysonic/cache\n' \
    "$work" "$work" >"$work/supysonic/supysonic.conf"
  (cd "$work/supysonic" && supysonic-cli user add bench -p secret >/dev/null &&
    supysonic-cli folder add music "$work/music" >/dev/null && supysonic-cli folder scan music >/dev/null)
  server_port=$(free_port)
  (cd "$work/supysonic" && exec supysonic-server -S waitress -h 127.0.0.1 -p "$server_port" >"$work/supysonic.log" 2>&1) &
  started+=($!)
  proxy_port=$(free_port)
  python3 - "$proxy_port" "$server_port" bench secret >"$work/proxy.log" 2>&1 <<'PY' &
import http.client, http.server, socketserver, sys, urllib.parse
port, upstream, user, password = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4]
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *args):
        pass
    def do_GET(self):
        path, _, query = self.path.partition("?")
        items = [(k, v) for k, v in urllib.parse.parse_qsl(query, keep_blank_values=True) if k not in ("t", "s", "p")]
        items.append(("p", password))
        upstream_conn = http.client.HTTPConnection("127.0.0.1", upstream, timeout=30)
        upstream_conn.request("GET", path + "?" + urllib.parse.urlencode(items),
                              headers={k: v for k, v in self.headers.items() if k.lower() not in ("connection", "host")})
        reply = upstream_conn.getresponse()
        body = reply.read()
        self.send_response(reply.status)
        for k, v in reply.getheaders():
            if k.lower() not in ("connection", "transfer-encoding", "content-length"):
                self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    do_POST = do_GET
class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
Server(("127.0.0.1", port), Handler).serve_forever()
PY
  started+=($!)
  for _ in $(seq 400); do
    curl -s --noproxy '*' "http://127.0.0.1:$proxy_port/rest/ping.view?u=bench&v=1.16.1&c=bench&f=json" 2>/dev/null |
      grep -q '"ok"' && break
    sleep 0.1
  done

  # The sign-in lies in a keyring on this bus, as the app's keychain layer
  # writes it (QtKeychain over libsecret: base64 of the JSON item).
  mkdir -p "$work/keyring"
  printf 'bench' | HOME="$work/keyring" gnome-keyring-daemon --foreground --unlock --components=secrets \
    >"$work/keyring.log" 2>&1 &
  started+=($!)
  for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true && break
    sleep 0.05
  done
  salt=$(python3 -c 'import secrets; print(secrets.token_hex(8))')
  token=$(printf '%s' "secret$salt" | md5sum | cut -d' ' -f1)
  item=$(printf '{"serverURL":"http://127.0.0.1:%s","username":"bench","token":"%s","salt":"%s"}' "$proxy_port" "$token" "$salt")
  keychain_service="${LARKSPIN_KEYCHAIN_SERVICE:-Larkspin}"
  printf '%s' "$item" | base64 -w0 | secret-tool store --label="$keychain_service" \
    user subsonic_credentials_v2 server "$keychain_service" type base64

  # The application: the server's song remembered, paused, desktop lyrics on or off.
  song_id=$(curl -s --noproxy '*' "http://127.0.0.1:$server_port/rest/search3.view?u=bench&p=secret&v=1.16.1&c=bench&f=json&query=Measured" |
    python3 -c 'import json, sys; print(json.load(sys.stdin)["subsonic-response"]["searchResult3"]["song"][0]["id"])')
  support="$XDG_DATA_HOME/Larkspin"
  mkdir -p "$support"
  printf '{"playbackSource":"subsonic","selfHostedEnabled":true,"setupCompleted":true,"desktopLyrics":{"isOn":%s},"seasonalTouchesEnabled":false}' \
    "$1" >"$support/settings.json"
  printf '{"track":"Measured","artist":"Bench","album":"Tones","state":"paused","url":"subsonic:%s","refreshURL":"subsonic:%s","position":1,"duration":%s}' \
    "$song_id" "$song_id" "$song_seconds" >"$support/navidrome_cache.json"
}

stop_lyrics_session() {
  local p
  for p in "${started[@]}"; do kill "$p" 2>/dev/null || true; done
  kill "${desktop_wm:-0}" "${desktop_compositor:-0}" "${desktop_x:-0}" 2>/dev/null || true
  fusermount -u "$work/home/.run/doc" 2>/dev/null || true
}
