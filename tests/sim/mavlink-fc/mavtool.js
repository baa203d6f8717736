#!/usr/bin/env node
// Packs and parses MAVLink frames with node-mavlink, an implementation that
// shares nothing with ours, so the tests can compare bytes both ways.
//
//   mavtool.js pack '<json array of {name, fields, sysid, compid, seq, v1, signed}>'
//       prints one hex line per frame
//   mavtool.js parse <hex>
//       prints one JSON line per message node-mavlink accepts, then
//       {"summary": {...}} with its counts of good and bad frames
'use strict';

const { MavLinkProtocolV1, MavLinkProtocolV2, MavLinkPacketSplitter,
        MavLinkPacketParser, minimal, common } = require('node-mavlink');
const { PassThrough } = require('stream');

const REGISTRY = { ...minimal.REGISTRY, ...common.REGISTRY };

function classByName(name) {
  const cls = common[name] || minimal[name];
  if (!cls) throw new Error(`unknown message ${name}`);
  return cls;
}

function pack(specs) {
  for (const spec of specs) {
    const cls = classByName(spec.name);
    const msg = new cls();
    for (const [key, value] of Object.entries(spec.fields || {}))
      msg[key] = value;
    let frame;
    if (spec.v1) {
      frame = new MavLinkProtocolV1(spec.sysid, spec.compid).serialize(msg, spec.seq);
    } else if (spec.signed) {
      const protocol = new MavLinkProtocolV2(spec.sysid, spec.compid, MavLinkProtocolV2.IFLAG_SIGNED);
      frame = protocol.sign(protocol.serialize(msg, spec.seq), 1, Buffer.alloc(32, 0x5a));
    } else {
      frame = new MavLinkProtocolV2(spec.sysid, spec.compid).serialize(msg, spec.seq);
    }
    process.stdout.write(frame.toString('hex') + '\n');
  }
}

function plain(value) {
  if (typeof value === 'bigint') return value.toString();
  if (Buffer.isBuffer(value)) return Array.from(value);
  return value;
}

function parse(hex) {
  const input = new PassThrough();
  let crcErrors = 0;
  const splitter = new MavLinkPacketSplitter({}, { onCrcError: () => { crcErrors++; } });
  const parser = new MavLinkPacketParser();
  input.pipe(splitter).pipe(parser);
  parser.on('data', packet => {
    const out = {
      magic: packet.header.magic,
      len: packet.header.payloadLength,
      incompat: packet.header.incompatibilityFlags,
      seq: packet.header.seq,
      sysid: packet.header.sysid,
      compid: packet.header.compid,
      msgid: packet.header.msgid,
    };
    const cls = REGISTRY[packet.header.msgid];
    if (cls) {
      out.name = cls.MSG_NAME;
      const data = packet.protocol.data(packet.payload, cls);
      out.fields = {};
      for (const field of cls.FIELDS)
        out.fields[field.name] = plain(data[field.name]);
    }
    process.stdout.write(JSON.stringify(out) + '\n');
  });
  parser.on('end', () => {
    process.stdout.write(JSON.stringify({ summary: {
      valid: splitter.validPackages, invalid: splitter.invalidPackages,
      unknown: splitter.unknownPackagesCount, crcErrors } }) + '\n');
  });
  input.end(Buffer.from(hex, 'hex'));
}

const [command, arg] = process.argv.slice(2);
if (command === 'pack') pack(JSON.parse(arg));
else if (command === 'parse') parse(arg || '');
else {
  process.stderr.write('usage: mavtool.js pack <json> | parse <hex>\n');
  process.exit(2);
}
