import puppeteer from 'puppeteer-core';
const url = process.argv[2];
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu'], headless: true });
const page = await browser.newPage();
page.on('console', (m) => console.log('console:', m.type(), m.text().slice(0, 300)));
page.on('pageerror', (e) => console.log('pageerror:', e.message));
await page.evaluateOnNewDocument(() => {
  document.addEventListener('DOMContentLoaded', () => { window.__h1 = document.querySelector('h1'); window.__input = document.querySelector('input'); });
});
await page.goto(url, { waitUntil: 'networkidle0' });
await new Promise((r) => setTimeout(r, 1000));
console.log(await page.evaluate(() => ({ sameH1: window.__h1 === document.querySelector('h1'), sameInput: window.__input === document.querySelector('input'), prepainted: document.getElementById('root').hasAttribute('data-prepainted'), title: document.title, focused: document.activeElement?.getAttribute('autocomplete'), checked: document.querySelector('input[type=checkbox]').checked, toaster: !!document.querySelector('[data-sonner-toaster], section[aria-label]') })));
await browser.close();
