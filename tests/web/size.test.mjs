// The download stays within its budget: the module (.wasm + .js) and everything the page runs,
// gzip -9 as a server sends them. The figures are printed with the result.
import { check } from './lib.mjs';
import { BUDGET, kB, siteSizes } from './sizes.mjs';

export async function tests() {
  return [{
    name: 'size the module and the page code fit their gzip budget',
    // The files are the same whichever engine loads them: weighed once.
    engines: ['chromium'],
    run: async (t) => {
      const s = siteSizes(t.site);
      t.note(`module ${kB(s.module.gzip)} of ${kB(BUDGET.module)}; code ${kB(s.code.gzip)} of ` +
        `${kB(BUDGET.code)} (${s.codeFiles.join(', ')})`);
      check(s.module.gzip <= BUDGET.module,
        `booboo.wasm + booboo.js are ${kB(s.module.gzip)} gzip, over the ${kB(BUDGET.module)} budget`);
      check(s.code.gzip <= BUDGET.code,
        `the page's code (${s.codeFiles.join(', ')}) is ${kB(s.code.gzip)} gzip, over the ${kB(BUDGET.code)} budget`);
    },
  }];
}
