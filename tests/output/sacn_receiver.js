// Receives a panel's universes over multicast with the npm package `sacn` (its Receiver checks
// each packet's layout and sequence) and prints JSON lines: {"ready":true} once listening, then
// for each universe the first packet whose values are not all zero, then {"done":true}; any
// corrupt or out-of-order packet prints {"error":...}.
// Usage: node sacn_receiver.js FIRST COUNT IFACE_ADDRESS
const { Receiver } = require('sacn');

const first = Number(process.argv[2]);
const count = Number(process.argv[3]);
const universes = Array.from({ length: count }, (_, i) => first + i);
const receiver = new Receiver({ universes, iface: process.argv[4] });
const seen = new Set();
const say = (object) => process.stdout.write(JSON.stringify(object) + '\n');

receiver.socket.on('listening', () => say({ ready: true }));
receiver.on('packet', (packet) => {
  const values = packet.payloadAsBuffer;
  if (seen.has(packet.universe) || !values || values.every((v) => v === 0)) return;
  seen.add(packet.universe);
  say({
    universe: packet.universe,
    priority: packet.priority,
    source: packet.sourceName,
    sync: packet.syncUniverse,
    values: Buffer.from(values).toString('hex'),
  });
  if (seen.size === count) {
    say({ done: true });
    receiver.close(() => process.exit(0));
  }
});
for (const event of ['PacketCorruption', 'PacketOutOfOrder', 'error'])
  receiver.on(event, (error) => say({ error: `${event}: ${error.message}` }));
