#!/usr/bin/env node
// A flight controller for the MAVLink tests, built on node-mavlink. It sits on
// one end of a pty pair and
//   - sends a HEARTBEAT (type 2, quadrotor) every second and in answer to a
//     COMMAND_LONG "request message" for it,
//   - answers LOG_REQUEST_LIST with one LOG_ENTRY per log (one with
//     num_logs 0 when it has none),
//   - serves LOG_DATA for LOG_REQUEST_DATA from the files it was given,
//   - answers COMMAND_LONG with COMMAND_ACK and LOG_ERASE by forgetting its logs,
//   - records every message it receives as one JSON line.
//
//   fc.js --port PATH [--log ID:SIZE_OR_FILE[:TIME]]... [--drop FRACTION]
//         [--seed N] [--hostile] [--record FILE] [--no-heartbeat]
//         [--type N] [--silent-log ID]... [--stall-log ID:BYTES]...
//         [--list-keep N [--list-truncate]] [--reboot-result N]
//
// --type sets the vehicle type its HEARTBEAT reports (default 2). A log named
// by --silent-log is listed but its data never comes; one named by
// --stall-log sends only its first BYTES bytes, and nothing more however
// often it is asked. --list-keep answers a list request with only its first N
// entries; with --list-truncate the next entry follows cut off halfway, a
// frame that never completes. --reboot-result is the
// result its COMMAND_ACK gives a reboot command (246; default 0, accepted).
// Control lines on stdin: "ack COMMAND RESULT" sends a COMMAND_ACK that
// nothing asked for, "heartbeat" one HEARTBEAT; each is answered "ok ack" or
// "ok heartbeat" on stdout once sent.
//
// --drop leaves out that share of the LOG_DATA packets it would send (chosen
// by a seeded generator, so a run repeats). --hostile mixes in packets a
// downloader must ignore: repeats, another log id, unaligned and out-of-chunk
// offsets, and counts above 90 or past the end of the log.
// It prints "ready" on stdout once the port is open, and ends on SIGTERM.
'use strict';

const fs = require('fs');
const tty = require('tty');
const { MavLinkProtocolV2, MavLinkPacketSplitter, MavLinkPacketParser,
        minimal, common } = require('node-mavlink');

const REGISTRY = { ...minimal.REGISTRY, ...common.REGISTRY };

function parseArgs(argv) {
  const opts = { logs: [], drop: 0, seed: 1, hostile: false, heartbeat: true, type: 2, silent: [],
                 stall: new Map(), listKeep: -1, listTruncate: false, rebootResult: 0 };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === '--port') opts.port = argv[++i];
    else if (a === '--log') opts.logs.push(argv[++i]);
    else if (a === '--drop') opts.drop = Number(argv[++i]);
    else if (a === '--seed') opts.seed = Number(argv[++i]);
    else if (a === '--hostile') opts.hostile = true;
    else if (a === '--record') opts.record = argv[++i];
    else if (a === '--no-heartbeat') opts.heartbeat = false;
    else if (a === '--type') opts.type = Number(argv[++i]);
    else if (a === '--silent-log') opts.silent.push(Number(argv[++i]));
    else if (a === '--stall-log') {
      const [id, bytes] = argv[++i].split(':').map(Number);
      opts.stall.set(id, bytes);
    }
    else if (a === '--list-keep') opts.listKeep = Number(argv[++i]);
    else if (a === '--list-truncate') opts.listTruncate = true;
    else if (a === '--reboot-result') opts.rebootResult = Number(argv[++i]);
    else throw new Error(`unknown argument ${a}`);
  }
  if (!opts.port) throw new Error('--port is required');
  return opts;
}

// A log is a file, or SIZE bytes of a pattern that depends on the id.
function loadLog(spec) {
  const [id, what, time] = spec.split(':');
  let data;
  if (/^\d+$/.test(what)) {
    data = Buffer.alloc(Number(what));
    let x = (Number(id) * 2654435761) >>> 0 || 1;
    for (let i = 0; i < data.length; i++) {
      x ^= x << 13; x >>>= 0; x ^= x >>> 17; x ^= x << 5; x >>>= 0;
      data[i] = x & 0xff;
    }
  } else {
    data = fs.readFileSync(what);
  }
  return { id: Number(id), data, time: Number(time || 1700000000) };
}

const opts = parseArgs(process.argv.slice(2));
let logs = opts.logs.map(loadLog);

let rng = opts.seed >>> 0 || 1;
function random() {
  rng ^= rng << 13; rng >>>= 0; rng ^= rng >>> 17; rng ^= rng << 5; rng >>>= 0;
  return rng / 4294967296;
}

const out = new tty.WriteStream(fs.openSync(opts.port, 'w'));
const input = new tty.ReadStream(fs.openSync(opts.port, 'r'));
input.setRawMode(true);

const protocol = new MavLinkProtocolV2(1, 1);
let seq = 0;
function send(msg, cut = false) {
  const frame = protocol.serialize(msg, seq);
  out.write(cut ? frame.subarray(0, frame.length >> 1) : frame);
  seq = (seq + 1) & 0xff;
}

const record = opts.record ? fs.openSync(opts.record, 'w') : null;

function heartbeat() {
  const hb = new minimal.Heartbeat();
  hb.type = opts.type;
  hb.autopilot = 12;
  hb.baseMode = 0x51;
  hb.customMode = 0;
  hb.systemStatus = 4;
  hb.mavlinkVersion = 3;
  send(hb);
}

function logData(id, ofs, count, bytes) {
  const m = new common.LogData();
  m.id = id;
  m.ofs = ofs;
  m.count = count;
  const data = Buffer.alloc(90);
  bytes.copy(data, 0, 0, Math.min(90, bytes.length));
  m.data = Array.from(data);
  send(m);
}

function serve(req) {
  const log = logs.find(l => l.id === req.id);
  if (!log || opts.silent.includes(log.id)) return;
  const served = opts.stall.has(log.id) ? Math.min(log.data.length, opts.stall.get(log.id)) : log.data.length;
  const end = Math.min(served, req.ofs + req.count);
  for (let ofs = req.ofs; ofs < end; ofs += 90) {
    const n = Math.min(90, end - ofs);
    const piece = log.data.subarray(ofs, ofs + n);
    if (opts.hostile) {
      const r = random();
      if (r < 0.05) logData(log.id + 1, ofs, n, Buffer.alloc(n, 0xee));       // another log
      else if (r < 0.10) logData(log.id, ofs + 1, 90, Buffer.alloc(90, 0xee)); // unaligned
      else if (r < 0.15) logData(log.id, ofs + 46080 * 3, 90, Buffer.alloc(90, 0xee)); // outside the chunk
      else if (r < 0.20 && ofs >= 46080) logData(log.id, ofs - 46080, 90, Buffer.alloc(90, 0xee)); // earlier chunk
    }
    if (opts.drop > 0 && random() < opts.drop) continue;
    // A count above 90, or past the end of the log: only the real bytes may land.
    const count = opts.hostile && n === 90 && random() < 0.1 ? 255
                : opts.hostile && n < 90 ? 90 : n;
    logData(log.id, ofs, count, piece);
    if (opts.hostile && random() < 0.1) logData(log.id, ofs, count, piece);   // repeat
  }
}

function handle(packet) {
  const cls = REGISTRY[packet.header.msgid];
  const rec = { msgid: packet.header.msgid, seq: packet.header.seq, sysid: packet.header.sysid,
                compid: packet.header.compid, magic: packet.header.magic,
                incompat: packet.header.incompatibilityFlags };
  let data = null;
  if (cls) {
    data = packet.protocol.data(packet.payload, cls);
    rec.name = cls.MSG_NAME;
    rec.fields = {};
    for (const f of cls.FIELDS) {
      const v = data[f.name];
      rec.fields[f.name] = typeof v === 'bigint' ? v.toString() : v;
    }
  }
  if (record !== null) fs.writeSync(record, JSON.stringify(rec) + '\n');
  if (!data) return;

  if (cls === common.LogRequestList) {
    const last = logs.length ? logs[logs.length - 1].id : 0;
    if (!logs.length) {
      // The published protocol's answer when there is no log.
      const e = new common.LogEntry();
      send(e);
    }
    logs.forEach((log, i) => {
      if (opts.listKeep >= 0 && i > opts.listKeep) return;
      if (opts.listKeep >= 0 && i === opts.listKeep && !opts.listTruncate) return;
      const e = new common.LogEntry();
      e.id = log.id;
      e.numLogs = logs.length;
      e.lastLogNum = last;
      e.timeUtc = log.time;
      e.size = log.data.length;
      send(e, i === opts.listKeep);
    });
  } else if (cls === common.LogRequestData) {
    serve(data);
  } else if (cls === common.LogErase) {
    logs = [];
  } else if (cls === common.CommandLong) {
    const ack = new common.CommandAck();
    ack.command = data.command;
    ack.result = data.command === 246 ? opts.rebootResult : 0;
    ack.targetSystem = packet.header.sysid;
    ack.targetComponent = packet.header.compid;
    send(ack);
    if (data.command === 512 && Math.round(data._param1) === 0) heartbeat();
  }
}

input.pipe(new MavLinkPacketSplitter()).pipe(new MavLinkPacketParser()).on('data', handle);

function control(line) {
  const words = line.trim().split(/\s+/);
  if (words[0] === 'ack' && words.length === 3) {
    const ack = new common.CommandAck();
    ack.command = Number(words[1]);
    ack.result = Number(words[2]);
    ack.targetSystem = 1;
    ack.targetComponent = 11;
    send(ack);
    process.stdout.write('ok ack\n');
  } else if (words[0] === 'heartbeat') {
    heartbeat();
    process.stdout.write('ok heartbeat\n');
  }
}
let pending = '';
process.stdin.on('data', chunk => {
  pending += chunk.toString();
  let at;
  while ((at = pending.indexOf('\n')) >= 0) {
    control(pending.slice(0, at));
    pending = pending.slice(at + 1);
  }
});

if (opts.heartbeat) setInterval(heartbeat, 1000);
process.on('SIGTERM', () => {
  if (record !== null) fs.closeSync(record);
  process.exit(0);
});
process.stdout.write('ready\n');
