'use strict';
// The show's page: logs in with the token (kept only in an HttpOnly cookie), draws the live panel
// from the WebSocket's pictures and follows the show's status sent beside them.

const $ = (id) => document.getElementById(id);
const W = 64, H = 40;
let status = null;
let socket = null;
let retry = null;
let playlistKey = '';

const panel = $('panel');
const panelContext = panel.getContext('2d');
const picture = document.createElement('canvas');
picture.width = W;
picture.height = H;
const pictureContext = picture.getContext('2d');
const pixels = pictureContext.createImageData(W, H);

function baseName(name) { return name ? name.slice(name.lastIndexOf('/') + 1) : '-'; }

function seconds(value) {
  if (value === undefined || value < 0) return '?';
  const m = Math.floor(value / 60);
  const s = (value - m * 60).toFixed(1).padStart(4, '0');
  return `${m}:${s}`;
}

function clock(secondsOfDay) {
  const h = Math.floor(secondsOfDay / 3600), m = Math.floor(secondsOfDay / 60) % 60;
  const s = Math.floor(secondsOfDay) % 60;
  return [h, m, s].map((v) => String(v).padStart(2, '0')).join(':');
}

async function api(method, path, body, raw) {
  const options = { method, headers: {}, credentials: 'same-origin' };
  if (raw !== undefined) {
    options.body = raw;
    options.headers['Content-Type'] = 'application/octet-stream';
  } else if (body !== undefined) {
    options.body = JSON.stringify(body);
    options.headers['Content-Type'] = 'application/json';
  }
  const response = await fetch(path, options);
  let data = null;
  try { data = await response.json(); } catch (e) { data = null; }
  if (response.status === 401 && path !== '/api/login') showLogin();
  return { status: response.status, ok: response.ok, data: data || {} };
}

function showLogin() {
  $('show').hidden = true;
  $('login').hidden = false;
  $('logout').hidden = true;
  if (socket) { socket.onclose = null; socket.close(); socket = null; }
  setConnection(false);
  $('token').focus();
}

function setConnection(on) {
  const badge = $('connection');
  badge.textContent = on ? 'live' : 'offline';
  badge.className = 'badge ' + (on ? 'on' : 'off');
}

async function startShow() {
  $('login').hidden = true;
  $('show').hidden = false;
  $('logout').hidden = false;
  const answer = await api('GET', '/api/status');
  if (!answer.ok) return;
  applyStatus(answer.data);
  refreshPlaylist();
  refreshSchedule();
  connect();
}

function connect() {
  const scheme = location.protocol === 'https:' ? 'wss' : 'ws';
  socket = new WebSocket(`${scheme}://${location.host}/api/live?status=1`);
  socket.binaryType = 'arraybuffer';
  socket.onopen = () => setConnection(true);
  socket.onmessage = (event) => {
    if (typeof event.data === 'string') applyStatus(JSON.parse(event.data));
    else drawPicture(new Uint8Array(event.data));
  };
  socket.onclose = () => {
    setConnection(false);
    socket = null;
    clearTimeout(retry);
    retry = setTimeout(async () => {
      const answer = await api('GET', '/api/status');
      if (answer.ok) connect();
    }, 1000);
  };
}

function drawPicture(rgb) {
  if (rgb.length !== W * H * 3) return;
  const rgba = pixels.data;
  for (let i = 0, j = 0; i < W * H; ++i, j += 3) {
    rgba[i * 4] = rgb[j];
    rgba[i * 4 + 1] = rgb[j + 1];
    rgba[i * 4 + 2] = rgb[j + 2];
    rgba[i * 4 + 3] = 255;
  }
  pictureContext.putImageData(pixels, 0, 0);
  panelContext.imageSmoothingEnabled = false;
  panelContext.drawImage(picture, 0, 0, panel.width, panel.height);
}

function applyStatus(next) {
  status = next;
  const movie = $('movie');
  movie.textContent = baseName(next.movie);
  movie.title = next.movie || '';
  $('position').textContent = next.frames > 0
    ? `${seconds(next.position)} / ${seconds(next.length)} (frame ${next.frame} of ${next.frames}, ${next.rate}/s)`
    : '-';
  const state = $('state');
  state.textContent = next.state + (next.testPattern ? ', test pattern' : '');
  state.className = 'badge ' + next.state;
  $('next').textContent = baseName(next.next);
  $('next').title = next.next || '';
  $('blank').classList.toggle('on', next.state === 'blank');
  $('blank').textContent = next.state === 'blank' ? 'Unblank' : 'Blank';
  $('test-pattern').classList.toggle('on', !!next.testPattern);
  $('playpause').textContent = next.state === 'playing' ? 'Pause' : 'Play';
  showOutputs(next.outputs || []);
  const key = `${next.entry}/${next.entries}/${next.movie}`;
  if (key !== playlistKey) {
    playlistKey = key;
    refreshPlaylist();
  }
}

function cell(row, text, className) {
  const td = document.createElement('td');
  td.textContent = text;
  if (className) {
    const badge = document.createElement('span');
    badge.className = 'badge ' + className;
    badge.textContent = text;
    td.textContent = '';
    td.appendChild(badge);
  }
  row.appendChild(td);
  return td;
}

function showOutputs(outputs) {
  const body = $('outputs').tBodies[0];
  body.replaceChildren();
  for (const output of outputs) {
    const row = document.createElement('tr');
    cell(row, output.url);
    cell(row, output.state, output.state);
    cell(row, Number(output.fps).toFixed(1));
    cell(row, String(output.packets));
    cell(row, String(output.errors));
    cell(row, output.lastError || '-');
    body.appendChild(row);
  }
}

function button(text, title, action) {
  const b = document.createElement('button');
  b.className = 'small';
  b.textContent = text;
  b.title = title;
  b.addEventListener('click', action);
  return b;
}

async function refreshPlaylist() {
  const answer = await api('GET', '/api/playlist');
  if (!answer.ok) return;
  const list = $('playlist');
  list.replaceChildren();
  const entries = answer.data.entries || [];
  for (const entry of entries) {
    const item = document.createElement('li');
    if (entry.onPanel) item.className = 'current';
    const position = document.createElement('span');
    position.className = 'pos';
    position.textContent = entry.position;
    const name = document.createElement('span');
    name.className = 'name';
    name.textContent = baseName(entry.name);
    name.title = entry.name;
    item.append(position, name,
      button('▶', 'Play this movie', () => change('POST', `/api/playlist/${entry.position}/play`)),
      button('↑', 'Move up', () => change('POST', `/api/playlist/${entry.position}/move`,
        { to: Math.max(1, entry.position - 1) })),
      button('↓', 'Move down', () => change('POST', `/api/playlist/${entry.position}/move`,
        { to: Math.min(entries.length, entry.position + 1) })),
      button('✕', 'Remove from the playlist', () => change('DELETE', `/api/playlist/${entry.position}`)));
    list.appendChild(item);
  }
}

async function refreshSchedule() {
  const now = new Date();
  const date = `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}-${String(now.getDate()).padStart(2, '0')}`;
  const answer = await api('GET', `/api/schedule?date=${date}`);
  if (!answer.ok) return;
  const items = answer.data.items || [];
  const count = (outcome) => items.filter((item) => item.outcome === outcome).length;
  $('schedule-summary').textContent = `${count('played')} played, ${count('late')} late, ` +
    `${count('missing')} missing, ${count('extra')} extra, ${count('due')} still to come`;
  // A day holds thousands of passes: the rows are every late, missing or extra one (the latest
  // fifty), the last ten played and the next ten due.
  const trouble = items.filter((item) => ['late', 'missing', 'extra'].includes(item.outcome));
  const rows = [...trouble.slice(-50), ...items.filter((item) => item.outcome === 'played').slice(-10),
    ...items.filter((item) => item.outcome === 'due').slice(0, 10)].sort((a, b) => a.due - b.due);
  const body = $('schedule').tBodies[0];
  body.replaceChildren();
  for (const item of rows) {
    const row = document.createElement('tr');
    row.className = item.outcome;
    cell(row, clock(item.due));
    cell(row, baseName(item.name)).title = item.name;
    const late = item.logged !== undefined && item.outcome === 'late'
      ? ` (${Math.round(item.logged - item.due)} s)` : '';
    cell(row, item.outcome + late, item.outcome);
    body.appendChild(row);
  }
}

async function change(method, path, body) {
  const answer = await api(method, path, body);
  $('command-error').textContent = answer.ok ? '' : (answer.data.error || `refused (${answer.status})`);
  refreshPlaylist();
}

function command(name, value) { return change('POST', '/api/command', { command: name, value }); }

function drawPlot(figures) {
  const plot = $('plot');
  const context = plot.getContext('2d');
  context.clearRect(0, 0, plot.width, plot.height);
  const changes = (figures.plot && figures.plot.changes) || [];
  const top = Math.max(10, ...changes);
  const y = (v) => plot.height - 4 - (v / top) * (plot.height - 8);
  context.fillStyle = '#4aa3ff';
  const width = plot.width / Math.max(1, changes.length);
  changes.forEach((v, i) => {
    context.fillStyle = v > 6 ? '#ff5d5d' : '#4aa3ff';
    context.fillRect(i * width, y(v), Math.max(1, width - 1), plot.height - 4 - y(v));
  });
  context.strokeStyle = '#ffb347';
  context.setLineDash([4, 4]);
  context.beginPath();
  context.moveTo(0, y(6));
  context.lineTo(plot.width, y(6));
  context.stroke();
}

async function upload(event) {
  event.preventDefault();
  const file = $('upload-file').files[0];
  if (!file) return;
  const replace = $('upload-replace').checked ? '&replace=1' : '';
  $('upload-button').disabled = true;
  $('upload-result').hidden = false;
  $('verdict').textContent = 'checking';
  $('verdict').className = 'badge';
  $('upload-summary').textContent = `${file.name}, ${(file.size / 1048576).toFixed(1)} MB`;
  $('upload-lines').textContent = '';
  try {
    const answer = await api('POST', `/api/movies?name=${encodeURIComponent(file.name)}${replace}`,
      undefined, file);
    const figures = answer.data.figures || {};
    const verdict = answer.status === 201 ? 'pass: added' : answer.status === 422 ? 'fail: not added'
      : `refused (${answer.status})`;
    $('verdict').textContent = verdict;
    $('verdict').className = 'badge ' + (answer.status === 201 ? 'pass' : 'fail');
    if (figures.verdict) {
      $('upload-summary').textContent = `${answer.data.saved || file.name}: ${figures.flashes} flashes, ` +
        `${figures.red} red flashes in the worst second, brightness ${figures.brightnessMean.toFixed(1)} % ` +
        `(max ${figures.brightnessMax.toFixed(1)} %), ${figures.seconds.toFixed(1)} s`;
    }
    $('upload-lines').textContent = (answer.data.lines || [answer.data.error || '']).join('\n');
    drawPlot(figures);
  } finally {
    $('upload-button').disabled = false;
  }
}

$('login-form').addEventListener('submit', async (event) => {
  event.preventDefault();
  const answer = await api('POST', '/api/login', { token: $('token').value.trim() });
  $('token').value = '';
  if (answer.ok) {
    $('login-error').textContent = '';
    startShow();
  } else {
    $('login-error').textContent = answer.status === 429
      ? 'Too many wrong tokens: wait a minute.' : 'That is not the token.';
  }
});
$('logout').addEventListener('click', async () => { await api('POST', '/api/logout'); showLogin(); });
$('playpause').addEventListener('click', () => command(status && status.state === 'playing' ? 'pause' : 'play'));
$('previous').addEventListener('click', () => command('previous'));
$('next-button').addEventListener('click', () => command('next'));
$('first').addEventListener('click', () => command('first'));
$('blank').addEventListener('click', () => command(status && status.state === 'blank' ? 'unblank' : 'blank'));
$('test-pattern').addEventListener('click', () => command('test-pattern', status && status.testPattern ? 0 : 1));
$('upload-form').addEventListener('submit', upload);
setInterval(() => { if (!$('show').hidden) refreshSchedule(); }, 60000);

api('GET', '/api/status').then((answer) => { if (answer.ok) startShow(); });
