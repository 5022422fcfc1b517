// Receives a panel's universes over Art-Net with the npm package `dmxnet` (an Art-Net node of
// another make: it parses each ArtDmx packet's header and port-address itself) and prints JSON
// lines: {"ready":true} once listening, then for each universe the first data whose values are
// not all zero, then {"done":true}.
// Usage: node artnet_node.js PORT FIRST_PORT_ADDRESS COUNT
// Run it in a network namespace of its own: the node announces itself by broadcast.
const { dmxnet } = require('dmxnet');

const port = Number(process.argv[2]);
const first = Number(process.argv[3]);
const count = Number(process.argv[4]);
const say = (object) => process.stdout.write(JSON.stringify(object) + '\n');
const node = new dmxnet({
  listen: port,
  hosts: ['127.0.0.1'],
  log: { level: 'error' },
  sName: 'torvane-test',
  lName: 'Torvane Player test node',
});
const seen = new Set();
for (let i = 0; i < count; ++i) {
  const address = first + i;
  const receiver = node.newReceiver({
    net: address >> 8,
    subnet: (address >> 4) & 15,
    universe: address & 15,
  });
  receiver.on('data', (data) => {
    if (seen.has(address) || data.every((v) => v === 0)) return;
    seen.add(address);
    say({ universe: address, values: Buffer.from(data).toString('hex') });
    if (seen.size === count) {
      say({ done: true });
      process.exit(0);
    }
  });
}
node.listener4.on('listening', () => say({ ready: true }));
