// The page's entry: the workbench on the shell's bridge.

import { render } from 'preact';
import { shellBridge } from './bridge';
import { App } from './views/app';
import './styles/app.css';

const root = document.getElementById('app');
const bridge = shellBridge();
if (root) {
  if (bridge) {
    document.body.dataset.bridge = 'pending';
    render(<App bridge={bridge} />, root);
  } else {
    document.body.dataset.bridge = 'unavailable';
    root.textContent = 'The backend of this window is not reachable.';
  }
}
