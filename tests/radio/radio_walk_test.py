#!/usr/bin/env python3
"""Internet radio walked through on 127.0.0.1 only: yumekaze-cli play, then the desktop player.

A private Icecast server (started here with a config of its own) is fed by ffmpeg from a file made
here. The player records through the WAV device; what it records must be stretches of that file's
decode, bit for bit, with nothing else between them but the few frames where a stream was joined.
Titles set through Icecast's admin interface reach the status line; the server stopped and started
again mid-play is survived; Ctrl-C leaves a valid WAV file. A hostile station is refused with
notices, and an HTTPS server with a certificate of its own is refused until CURL_CA_BUNDLE trusts it.
The desktop player (on a private session bus, as dbus-run-session gives) plays a station list
served by python's http.server, shows the list's name until the station sends a title, and
announces the title through MPRIS; playerctl opens a station's URL.
"""
import base64
import os
import resource
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import urllib.request
import wave

CLI = sys.argv[1]
PROGRAM = sys.argv[2] if len(sys.argv) > 2 else None
HERE = os.path.dirname(os.path.abspath(__file__))
SKIP = 77
FRAME = 1152 * 4  # bytes of 16-bit stereo PCM per Layer III frame
PASSWORD = "hackme-radio"


def need(*tools):
    for tool in tools:
        if shutil.which(tool) is None:
            print(f"skipped: {tool} is needed")
            sys.exit(SKIP)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(what, check, limit=60):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError(f"timed out waiting for {what}")


def http_ok(url, auth=None):
    request = urllib.request.Request(url)
    if auth:
        request.add_header("Authorization", "Basic " + base64.b64encode(auth.encode()).decode())
    try:
        with urllib.request.urlopen(request, timeout=5) as answer:
            return answer.read()
    except OSError:
        return None


def pcm(path):
    with wave.open(path) as w:
        return w.readframes(w.getnframes())


def common_length(a, b):
    """How many bytes a and b share from their starts."""
    low, high = 0, min(len(a), len(b))
    while low < high:
        mid = (low + high + 1) // 2
        if a[:mid] == b[:mid]:
            low = mid
        else:
            high = mid - 1
    return low


def stretches(out, ref):
    """Splits out into stretches of ref: [(offset in ref, length)] and the bytes matching none."""
    found, unmatched, pos = [], 0, 0
    while pos + 4096 <= len(out):
        at = ref.find(out[pos:pos + 4096])
        while at >= 0 and at % 4:
            at = ref.find(out[pos:pos + 4096], at + 1)
        if at < 0:
            unmatched += min(FRAME, len(out) - pos)
            pos += FRAME
            continue
        length = common_length(out[pos:], ref[at:])
        found.append((at, length))
        pos += length
    return found, unmatched + len(out) - pos


class Player:
    """yumekaze-cli play, its status lines and notices collected as they come."""

    def __init__(self, args, env=None):
        self.lines, self.errors = [], []
        self.process = subprocess.Popen([CLI, "play", *args], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True, env=env)
        for stream, into in ((self.process.stdout, self.lines), (self.process.stderr, self.errors)):
            threading.Thread(target=lambda s=stream, i=into: i.extend(iter(s.readline, "")),
                             daemon=True).start()

    def says(self, text):
        return any(text in line for line in self.lines)


class Icecast:
    def __init__(self, folder, port):
        self.folder, self.port = folder, port
        security = ""
        if os.geteuid() == 0:
            # Icecast refuses to run as root: it drops to nobody, who must write its logs.
            os.chmod(folder, 0o777)
            security = ("<security><chroot>0</chroot><changeowner><user>nobody</user>"
                        "<group>nogroup</group></changeowner></security>")
        self.config = os.path.join(folder, "icecast.xml")
        with open(self.config, "w") as f:
            f.write(f"""<icecast>
  <limits><sources>2</sources><burst-size>65536</burst-size></limits>
  <authentication><source-password>{PASSWORD}</source-password>
    <admin-user>admin</admin-user><admin-password>{PASSWORD}</admin-password></authentication>
  <hostname>127.0.0.1</hostname>
  <listen-socket><port>{port}</port><bind-address>127.0.0.1</bind-address></listen-socket>
  <paths><logdir>{folder}</logdir><webroot>/usr/share/icecast2/web</webroot>
    <adminroot>/usr/share/icecast2/admin</adminroot></paths>
  <logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog></logging>
  {security}
</icecast>""")
        self.server = self.source = None

    def start(self, mp3):
        self.server = subprocess.Popen(["icecast2", "-c", self.config], stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        wait_for("Icecast", lambda: http_ok(f"http://127.0.0.1:{self.port}/status-json.xsl"))
        self.source = subprocess.Popen(
            ["ffmpeg", "-nostdin", "-loglevel", "error", "-re", "-i", mp3, "-c", "copy",
             "-content_type", "audio/mpeg", "-f", "mp3",
             f"icecast://source:{PASSWORD}@127.0.0.1:{self.port}/radio"])
        wait_for("the mount", lambda: b"/radio" in (
            http_ok(f"http://127.0.0.1:{self.port}/status-json.xsl") or b""))

    def stop(self):
        for process in (self.source, self.server):
            if process and process.poll() is None:
                process.terminate()
                process.wait(30)

    def set_title(self, song):
        query = urllib.parse.urlencode({"mount": "/radio", "mode": "updinfo", "song": song,
                                        "charset": "UTF-8"})
        assert http_ok(f"http://127.0.0.1:{self.port}/admin/metadata?{query}",
                       f"admin:{PASSWORD}"), "Icecast took no title"


def playerctl(*args):
    done = subprocess.run(["playerctl", "--player=yumekaze", *args], capture_output=True,
                          text=True)
    return done.stdout.strip()


def desktop_walk(ice, work):
    """The desktop player with a station list from a web server, watched through MPRIS."""
    if not PROGRAM or not os.environ.get("DBUS_SESSION_BUS_ADDRESS") or not shutil.which(
            "playerctl"):
        print("desktop part skipped: needs the program, a session bus and playerctl")
        return []
    station = f"http://127.0.0.1:{ice.port}/radio"
    www = os.path.join(work, "www")
    os.makedirs(www)
    with open(os.path.join(www, "stations.pls"), "w") as f:
        f.write(f"[playlist]\nFile1={station}\nTitle1=Test Station FM\nNumberOfEntries=1\n")
    web = free_port()
    started = [subprocess.Popen([sys.executable, "-m", "http.server", str(web), "--bind",
                                 "127.0.0.1", "--directory", www],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)]
    wait_for("the web server", lambda: can_connect(web))
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"), YUMEKAZE_DEVICE="null",
               QT_QPA_PLATFORM="offscreen")
    started.append(subprocess.Popen([PROGRAM, f"http://127.0.0.1:{web}/stations.pls"], env=env))
    wait_for("the station playing", lambda: playerctl("status") == "Playing")
    # The list's name until the station sends a title; a live stream cannot seek.
    wait_for("the list's name", lambda: playerctl("metadata", "xesam:title") == "Test Station FM")
    can_seek = subprocess.run(
        ["gdbus", "call", "--session", "--dest", "org.mpris.MediaPlayer2.yumekaze",
         "--object-path", "/org/mpris/MediaPlayer2", "--method",
         "org.freedesktop.DBus.Properties.Get", "org.mpris.MediaPlayer2.Player", "CanSeek"],
        capture_output=True, text=True).stdout
    assert "false" in can_seek, can_seek
    # Followed through PropertiesChanged, which playerctl --follow listens to.
    follow = subprocess.Popen(["playerctl", "--player=yumekaze", "metadata", "--format",
                               "{{xesam:artist}}|{{xesam:title}}|{{xesam:album}}", "--follow"],
                              stdout=subprocess.PIPE, text=True)
    started.append(follow)
    seen = []
    threading.Thread(target=lambda: seen.extend(iter(follow.stdout.readline, "")),
                     daemon=True).start()
    ice.set_title("Desk Artist - Desk Song")
    wait_for("the title through MPRIS",
             lambda: "Desk Artist|Desk Song|Test Station FM\n" in seen)
    # A station's URL opened through MPRIS plays.
    subprocess.run(["playerctl", "--player=yumekaze", "open", station], check=True)
    wait_for("the opened URL", lambda: playerctl("metadata", "xesam:url") == station and
             playerctl("metadata", "xesam:title") == "Desk Song")
    # Quit (the session is kept on SIGTERM) and start again: the station comes back stopped and
    # plays live when asked.
    program = started[1]
    program.terminate()
    program.wait(60)
    started.append(subprocess.Popen([PROGRAM], env=env))
    wait_for("the restored list", lambda: playerctl("status") == "Stopped")
    subprocess.run(["playerctl", "--player=yumekaze", "play"], check=True)
    wait_for("the restored station playing", lambda: playerctl("status") == "Playing" and
             playerctl("metadata", "xesam:title") == "Desk Song")
    return started


def check_wav(path):
    size = os.path.getsize(path)
    with open(path, "rb") as f:
        header = f.read(44)
    assert header[:4] == b"RIFF" and int.from_bytes(header[4:8], "little") == size - 8, path
    with wave.open(path) as w:
        assert w.getnframes() * w.getsampwidth() * w.getnchannels() == size - 44, path


def main():
    need("icecast2", "ffmpeg", "sox", "lame", "openssl")
    work = tempfile.mkdtemp(prefix="yumekaze-radio-")
    ice = Icecast(work, free_port())
    servers = []
    try:
        mp3, ref_wav = os.path.join(work, "tune.mp3"), os.path.join(work, "ref.wav")
        # Two sweeps that never repeat: every 4 KiB of the decode is found in one place only.
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", os.path.join(work, "tune.wav"),
                        "synth", "60", "sine", "200-2000", "sine", "300-900"], check=True)
        subprocess.run(["lame", "--quiet", "-b", "128", os.path.join(work, "tune.wav"), mp3],
                       check=True)
        subprocess.run([CLI, "decode", mp3, "-o", ref_wav], check=True)
        ref = pcm(ref_wav)
        station = f"http://127.0.0.1:{ice.port}/radio"
        ice.start(mp3)
        servers += desktop_walk(ice, work)
        ice.stop()

        # Play; a messy title (a stray quote, a tab, spaces) shows cleaned.
        ice.start(mp3)
        out_wav = os.path.join(work, "out.wav")
        player = Player(["--device", "wav:" + out_wav, station])
        wait_for("play", lambda: player.says("PLAY"))
        ice.set_title("'Ünï Artist -\tTïtle one  ")
        wait_for("the title", lambda: player.says("Ünï Artist - Tïtle one  0:"))

        # The server goes away and comes back: the player reconnects and plays on.
        ice.stop()
        wait_for("reconnecting", lambda: player.says("reconnecting"))
        ice.start(mp3)
        wait_for("buffering", lambda: player.says(" buffering "))
        ice.set_title("After - Restart")
        wait_for("the new title", lambda: player.says("After - Restart"))
        grown = os.path.getsize(out_wav) + 3 * 44100 * 4
        wait_for("play after the restart", lambda: os.path.getsize(out_wav) > grown)

        # Ctrl-C leaves a valid WAV file of what was played.
        player.process.send_signal(signal.SIGINT)
        assert player.process.wait(60) == 128 + signal.SIGINT
        check_wav(out_wav)
        out = pcm(out_wav)
        found, unmatched = stretches(out, ref)
        print(f"recorded {len(out)} bytes: stretches {found}, {unmatched} bytes matching none")
        # Before and after the restart; where a stream was joined a few frames may differ.
        assert len(found) >= 2, "the restart did not play on"
        assert unmatched <= 4 * FRAME * len(found), "more than the joins' frames are not the tune"
        ice.stop()

        # A hostile station: each way of misbehaving gives a notice and the list goes on.
        hostile = free_port()
        servers.append(subprocess.Popen([sys.executable, os.path.join(HERE, "radio_servers.py"),
                                         "hostile", str(hostile), mp3]))
        wait_for("the hostile server", lambda: can_connect(hostile))
        paths = ["endless-headers", "bogus-metaint", "garbage", "aac"]
        before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
        player = Player(["--device", "null"] + [f"http://127.0.0.1:{hostile}/{p}" for p in paths])
        assert player.process.wait(120) == 1
        notices = "".join(player.errors)
        print(notices)
        for text in ["headers without end", "bogus icy-metaint (12x)",
                     "unknown MPEG Audio format.",
                     'The station "Hostile AAC" sends audio/aacp, which is not MPEG audio']:
            assert text in notices, text
        peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
        assert peak < 200 * 1024 or peak == before, f"{peak} KiB at most"

        # A station that drops the connection and sends part of the audio again when it comes
        # back: joined where it broke off, nothing heard twice, nothing lost.
        drop_wav = os.path.join(work, "drop.wav")
        dropping = Player(["--replay-gain", "off", "--device", "wav:" + drop_wav,
                           f"http://127.0.0.1:{hostile}/drop"])
        assert dropping.process.wait(180) == 0, dropping.errors
        found, unmatched = stretches(pcm(drop_wav), ref)
        assert pcm(drop_wav) == ref, f"joined: {found}, {unmatched} bytes not the tune's"

        # HTTPS with a certificate of its own: refused, then trusted through CURL_CA_BUNDLE.
        cert, key = os.path.join(work, "cert.pem"), os.path.join(work, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                        "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-keyout", key, "-out", cert], check=True, capture_output=True)
        tls = free_port()
        servers.append(subprocess.Popen([sys.executable, os.path.join(HERE, "radio_servers.py"),
                                         "tls", str(tls), cert, key, mp3]))
        wait_for("the HTTPS server", lambda: can_connect(tls))
        env = {k: v for k, v in os.environ.items() if k != "CURL_CA_BUNDLE"}
        refused = Player(["--device", "null", f"https://127.0.0.1:{tls}/tune.mp3"], env)
        assert refused.process.wait(60) == 1
        assert "certificate" in "".join(refused.errors), refused.errors
        tls_wav = os.path.join(work, "tls.wav")
        trusted = Player(["--replay-gain", "off", "--device", "wav:" + tls_wav, f"https://127.0.0.1:{tls}/tune.mp3"],
                         dict(env, CURL_CA_BUNDLE=cert))
        assert trusted.process.wait(180) == 0, trusted.errors
        found, unmatched = stretches(pcm(tls_wav), ref)
        # A file of known length over HTTPS ends as a file does, with its gapless trim.
        assert pcm(tls_wav) == ref, f"over HTTPS: {found}, {unmatched} bytes not the tune's"
        print("radio walk passed")
    finally:
        for server in reversed(servers):
            server.kill()
            server.wait()
        ice.stop()
        shutil.rmtree(work, ignore_errors=True)


def can_connect(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=1).close()
        return True
    except OSError:
        return False


if __name__ == "__main__":
    main()
